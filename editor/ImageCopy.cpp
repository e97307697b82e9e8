/*
 * Tests when drawing through an image matches drawing in place, and copies one painter's drawing
 * state to another.
 */
#include "editor/ImageCopy.h"

#include <QPainter>

#include <cmath>

namespace korvane {

bool CopiesImagesExactly(const QPainter& painter)
{
    const QTransform transform = painter.deviceTransform();
    // A shift of 10.5 fails, since floor gives 10; scaling or rotation fails on type.
    return transform.type() <= QTransform::TxTranslate && transform.dx() == std::floor(transform.dx())
           && transform.dy() == std::floor(transform.dy()) && painter.opacity() >= 1
           && painter.compositionMode() == QPainter::CompositionMode_SourceOver;
}

void StartAs(QPainter& painter, const QPainter& like)
{
    // Only switches hints on; those already set stay.
    painter.setRenderHints(like.renderHints());
    painter.setFont(like.font());
    painter.setPen(like.pen());
    painter.setBrush(like.brush());
    painter.setBackground(like.background());
    painter.setLayoutDirection(like.layoutDirection());
}

}  // namespace korvane
