#include "LockableComboBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace korvane {

void LockableComboBox::showPopup()
{
    if (!m_locked)
        QComboBox::showPopup();
}

// While locked, every input event is left to the parent, so a locked list
// never changes and never swallows a wheel turn meant for the panels.

void LockableComboBox::mousePressEvent(QMouseEvent* event)
{
    if (m_locked)
        event->ignore();
    else
        QComboBox::mousePressEvent(event);
}

void LockableComboBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_locked)
        event->ignore();
    else
        QComboBox::mouseReleaseEvent(event);
}

void LockableComboBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_locked)
        event->ignore();
    else
        QComboBox::mouseDoubleClickEvent(event);
}

void LockableComboBox::keyPressEvent(QKeyEvent* event)
{
    if (m_locked)
        event->ignore();
    else
        QComboBox::keyPressEvent(event);
}

void LockableComboBox::keyReleaseEvent(QKeyEvent* event)
{
    if (m_locked)
        event->ignore();
    else
        QComboBox::keyReleaseEvent(event);
}

void LockableComboBox::wheelEvent(QWheelEvent* event)
{
    if (m_locked)
        event->ignore();
    else
        QComboBox::wheelEvent(event);
}

}  // namespace korvane
