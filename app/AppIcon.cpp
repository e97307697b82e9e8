#include "app/AppIcon.h"

#include <QGuiApplication>
#include <QWidget>

namespace korvane {

QIcon LoadAppIcon()
{
    // The resource holds the hicolor tree (16x16/apps/korvane.png, ...); each
    // size is added on its own so small title bars get the pixel-drawn ones.
    // Named one by one: a name filter over the tree would bring in the
    // regular expression library and its compiler for this alone.
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1x%1/apps/korvane.png").arg(size));
    return icon;
}

void GiveAppIcon(QWidget& window)
{
#ifdef Q_OS_WIN
    // The windows take the program's icon resource (the same six pictures)
    // from their class; decoding the PNGs as well cost about 10 ms of
    // start-up under Wine.
    Q_UNUSED(window);
#else
    // On the window first, on the program after: the program's icon goes to
    // the dialogs and boxes to come, and to no window that has its own, so
    // the window's property is converted from the pictures once.
    const QIcon icon = LoadAppIcon();
    window.setWindowIcon(icon);
    QGuiApplication::setWindowIcon(icon);
#endif
}

}  // namespace korvane
