#pragma once

#include <QComboBox>

namespace korvane {

// A drop-down list that can be locked: while locked it keeps its selection
// against mouse, keyboard and wheel, yet looks like any other list (a
// disabled list would be greyed out and take no focus). Setting the
// selection from code works in either state.
class LockableComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    bool IsLocked() const { return m_locked; }
    void SetLocked(bool locked) { m_locked = locked; }

    void showPopup() override;

protected:
    bool event(QEvent* event) override;

private:
    bool m_locked = false;
};

}  // namespace korvane
