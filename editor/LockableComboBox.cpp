#include "editor/LockableComboBox.h"

#include "editor/UserInput.h"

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
    if (m_locked && IsUserInput(event->type())) {
        event->ignore();
        return false;
    }
    return QComboBox::event(event);
}

}  // namespace korvane
