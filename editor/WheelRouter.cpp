#include "WheelRouter.h"

#include "LockableComboBox.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QScrollBar>
#include <QWheelEvent>

namespace korvane {

namespace {

bool TakesWheel(QObject* watched)
{
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !widget->hasFocus())
        return false;
    if (const auto* list = qobject_cast<LockableComboBox*>(watched))
        return !list->IsLocked();
    return qobject_cast<QDateTimeEdit*>(watched) != nullptr;
}

}  // namespace

bool WheelRouter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel || TakesWheel(watched))
        return QObject::eventFilter(watched, event);

    auto* wheel = static_cast<QWheelEvent*>(event);
    if (m_scroll->isEnabled()) {
        // One notch (120) moves as many small steps as the desktop's
        // wheel setting asks for lines.
        const int notchSteps = QApplication::wheelScrollLines() * m_scroll->singleStep();
        const int delta = wheel->angleDelta().y() * notchSteps / 120;
        m_scroll->setValue(m_scroll->value() - delta);
    }
    wheel->accept();
    return true;
}

}  // namespace korvane
