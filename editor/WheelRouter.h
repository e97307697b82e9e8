#pragma once

#include "editor/FieldControls.h"

#include <QHash>
#include <QObject>

class QScrollBar;

namespace korvane {

// Turns the mouse wheel over the panels into scrolling. Installed on the
// panels and on every field, whose FieldControl says when it takes the
// wheel itself (a list or date field with the focus), so rolling the wheel
// down the form never changes a value by accident.
class WheelRouter : public QObject {
    Q_OBJECT
public:
    WheelRouter(QScrollBar* scroll, QObject* parent) : QObject(parent), m_scroll(scroll) {}

    // Routes the wheel over `field`'s widget; the router is not its owner.
    void Watch(const FieldControl& field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollBar* m_scroll;
    QHash<const QObject*, FieldControl> m_fields;
};

}  // namespace korvane
