#pragma once

#include <QProxyStyle>

class QScrollBar;

namespace korvane {

// A style that draws a scroll bar in bands of fewer than 96 lines, each into
// an image of its own that is then copied into place. Qt's raster engine
// hands a gradient fill of 96 lines or more (Fusion's groove) to its thread
// pool and waits for it: a thread started in the window's first frame and a
// hand-over to it, on another core, in every frame that shows the bar.
class ScrollBarStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;  // takes the style it draws with

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;

    // Draws `bar` so where the application's style is Fusion, whose bars the
    // bands have been set beside pixel for pixel; the style goes with the bar.
    static void Use(QScrollBar* bar);
};

}  // namespace korvane
