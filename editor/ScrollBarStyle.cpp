#include "editor/ScrollBarStyle.h"

#include "editor/ImageCopy.h"

#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <algorithm>

namespace korvane {

namespace {

// Fewer lines than the raster engine shares out (96).
constexpr int kBandLines = 95;

}  // namespace

void ScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                        const QWidget* widget) const
{
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    const QRect& bar = option->rect;
    // A band copied back has the pixels drawing in place gives only where the
    // groove is drawn opaque all over the bar (Fusion's, unless it fades in).
    if (control != CC_ScrollBar || !slider || !(slider->subControls & SC_ScrollBarGroove) || bar.height() <= kBandLines
        || !CopiesImagesExactly(*painter) || baseStyle()->styleHint(SH_ScrollBar_Transient, option, widget)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // The groove, first as in one go, in bands; then the rest over it in place.
    QStyleOptionSlider part = *slider;
    part.subControls = SC_ScrollBarGroove;
    for (int top = bar.top(); top <= bar.bottom(); top += kBandLines) {
        QImage band(bar.width(), std::min(kBandLines, bar.bottom() + 1 - top), QImage::Format_ARGB32_Premultiplied);
        band.fill(Qt::transparent);
        QPainter inBand(&band);
        StartAs(inBand, *painter);
        inBand.translate(-bar.left(), -top);
        QProxyStyle::drawComplexControl(control, &part, &inBand, widget);
        inBand.end();
        painter->drawImage(QPoint(bar.left(), top), band);
    }
    part.subControls = slider->subControls & ~SC_ScrollBarGroove;
    QProxyStyle::drawComplexControl(control, &part, painter, widget);
}

void ScrollBarStyle::Use(QScrollBar* bar)
{
    if (bar->style()->name() != QLatin1String("fusion"))
        return;
    auto* style = new ScrollBarStyle(QStyleFactory::create(QStringLiteral("fusion")));
    style->setParent(bar);
    bar->setStyle(style);
}

}  // namespace korvane
