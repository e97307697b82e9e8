#include "AppIcon.h"

#include <QDirIterator>
#include <QPixmap>

QList<QImage> DecodeAppIconImages()
{
    // The resource holds the hicolor tree (16x16/apps/korvane.png, ...); each
    // size is kept on its own so small title bars get the pixel-drawn ones.
    QList<QImage> images;
    QDirIterator sizes(QStringLiteral(":/icons"), {QStringLiteral("korvane.png")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (sizes.hasNext()) {
        // In the pixel format a pixmap keeps, so that no conversion is left
        // for the GUI thread.
        images.append(QImage(sizes.next()).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    return images;
}

QIcon AppIconOf(const QList<QImage>& images)
{
    QIcon icon;
    for (const QImage& image : images)
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

QIcon LoadAppIcon()
{
    return AppIconOf(DecodeAppIconImages());
}
