/*
 * Filters the events of watched widgets: a wheel turn moves the one scroll bar unless the field
 * takes it at that moment, and other events pass on.
 */
#include "editor/WheelRouter.h"

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

namespace korvane {

void WheelRouter::Watch(const FieldControl& field)
{
    m_fields.insert(field.widget(), field);
    field.widget()->installEventFilter(this);
}

bool WheelRouter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return QObject::eventFilter(watched, event);
    if (const auto field = m_fields.constFind(watched); field != m_fields.cend() && field->takesWheel())
        return QObject::eventFilter(watched, event);

    auto* wheel = static_cast<QWheelEvent*>(event);
    if (m_scroll->isEnabled()) {
        // One notch (120) moves as many small steps as the desktop's
        // wheel setting asks for lines.
        const int notchSteps = QApplication::wheelScrollLines() * m_scroll->singleStep();
        // With 3 lines and a single step of 20, a turn of 120 gives 60.
        const int delta = wheel->angleDelta().y() * notchSteps / 120;
        m_scroll->setValue(m_scroll->value() - delta);
    }
    // Consumed even when the bar is disabled, so the field never sees it.
    wheel->accept();
    return true;
}

}  // namespace korvane
