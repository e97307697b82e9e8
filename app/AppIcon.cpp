#include "app/AppIcon.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QWidget>

#include <algorithm>
#include <array>

namespace korvane {

namespace {

constexpr std::array kSizes{16, 32, 48, 64, 128, 256};

QString SizeFile(int size)
{
    // The resource holds the hicolor tree (16x16/apps/korvane.png, ...).
    return QStringLiteral(":/icons/%1x%1/apps/korvane.png").arg(size);
}

// One of the pictures as Qt's X11 platform puts it into the window's
// property: a pixmap holds it premultiplied and the platform makes it
// straight again. Those two steps taken on the palette instead of on every
// pixel leave it at a byte a pixel: while the property is built, the
// largest is 64 KiB where it was 256.
QPixmap PalettePixmap(int size)
{
    QImage picture(SizeFile(size));
    if (picture.format() != QImage::Format_Indexed8)
        return QPixmap::fromImage(picture);
    // Each colour once, by the very conversions a pixel of the picture takes.
    QImage colors(picture.colorCount(), 1, QImage::Format_Indexed8);
    colors.setColorTable(picture.colorTable());
    for (int i = 0; i < picture.colorCount(); ++i)
        colors.setPixel(i, 0, uint(i));
    colors = colors.convertToFormat(QImage::Format_ARGB32_Premultiplied).convertToFormat(QImage::Format_ARGB32);
    QList<QRgb> table;
    for (int i = 0; i < picture.colorCount(); ++i)
        table << colors.pixel(i, 0);
    picture.setColorTable(table);
    return QPixmap::fromImage(picture, Qt::NoFormatConversion);
}

// Every size added on its own, so small title bars get the pixel-drawn ones:
// the icon as Qt keeps it, each picture decoded and held.
QIcon DecodedIcon()
{
    QIcon icon;
    for (const int size : kSizes)
        icon.addFile(SizeFile(size));
    return icon;
}

// The same icon, decoding a picture only when it is asked for and keeping
// nothing: the window's property is built from it once, and a new dialog
// asks again, so holding the six pictures (0.35 MiB) for the whole session
// would serve nobody. The sizes drawn for the desktop come one by one;
// anything else (another size, a disabled look, painting) is answered by
// the held icon, made for that one question.
class AppIconEngine : public QIconEngine {
public:
    QIconEngine* clone() const override { return new AppIconEngine; }

    // Largest first: Qt's X11 platform builds the window's property in this
    // order, holding each picture straight beside the property so far, and
    // the largest (256 KiB straight) then meets a property of its own size
    // instead of one grown to 358 KiB: 0.2 MiB less for that moment.
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        QList<QSize> sizes;
        if (mode == QIcon::Normal && state == QIcon::Off)
            for (auto size = kSizes.rbegin(); size != kSizes.rend(); ++size)
                sizes << QSize(*size, *size);
        return sizes;
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        if (mode == QIcon::Normal && size.width() == size.height() &&
            std::find(kSizes.begin(), kSizes.end(), size.width()) != kSizes.end())
            return PalettePixmap(size.width());
        return DecodedIcon().pixmap(size, mode, state);
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return DecodedIcon().actualSize(size, mode, state);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        DecodedIcon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
};

}  // namespace

QIcon LoadAppIcon()
{
    return QIcon(new AppIconEngine);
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
