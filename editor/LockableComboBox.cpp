#include "LockableComboBox.h"

#include <QEvent>

namespace korvane {

void LockableComboBox::showPopup()
{
    if (!m_locked)
        QComboBox::showPopup();
}

// While locked, every mouse, key and wheel event is left to the parent, so
// a locked list never changes and never swallows a wheel turn meant for the
// panels; Tab still moves on, from the parent.
bool LockableComboBox::event(QEvent* event)
{
    if (m_locked) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
            event->ignore();
            return false;
        default: break;
        }
    }
    return QComboBox::event(event);
}

}  // namespace korvane
