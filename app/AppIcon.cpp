#include "AppIcon.h"

#include <QDirIterator>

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

}  // namespace korvane
