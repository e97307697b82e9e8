#pragma once

#include <QObject>

class QScrollBar;

namespace korvane {

// Turns the mouse wheel over the panels into scrolling. Installed on the
// panels and on every list and date field: a list or date field takes the
// wheel only while it has the focus (and a list only while unlocked), so
// rolling the wheel down the form never changes a value by accident.
class WheelRouter : public QObject {
    Q_OBJECT
public:
    WheelRouter(QScrollBar* scroll, QObject* parent) : QObject(parent), m_scroll(scroll) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollBar* m_scroll;
};

}  // namespace korvane
