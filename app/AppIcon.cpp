#include "app/AppIcon.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QWidget>

namespace korvane {

QIcon LoadAppIcon()
{
    // The resource holds the hicolor tree (16x16/apps/korvane.png, ...); each
    // size is added on its own so small title bars get the pixel-drawn ones.
    QIcon icon;
    QDirIterator sizes(QStringLiteral(":/icons"), {QStringLiteral("korvane.png")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (sizes.hasNext())
        icon.addFile(sizes.next());
    return icon;
}

void ShowWithAppIcon(QWidget& window)
{
#ifdef Q_OS_WIN
    // The windows take the program's icon resource (the same six pictures)
    // from their class; decoding the PNGs as well cost about 10 ms of
    // start-up under Wine.
    window.show();
#else
    // On the window before it is shown, on the program only after: X11
    // windows get the program's icon as they are created and then their own,
    // each converted anew into the window's property.
    const QIcon icon = LoadAppIcon();
    window.setWindowIcon(icon);
    window.show();
    QGuiApplication::setWindowIcon(icon);
#endif
}

}  // namespace korvane
