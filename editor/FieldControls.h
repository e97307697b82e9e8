#pragma once

#include "FieldValues.h"
#include "ShownFields.h"

#include <QString>

#include <variant>

class QDateTimeEdit;
class QFontMetrics;
class QLabel;
class QLineEdit;
class QWidget;

namespace korvane {

class LockableComboBox;

// The control that shows one field, and everything that differs by its
// kind: a text field with its typing limit, a lockable list with its
// entries, or a date and time picker on the naive clock. Making, reading,
// showing and locking live here only; the window lays the widget out.
class FieldControl {
public:
    FieldControl() = default;
    // A new control for `field`, owned by `panel`, with its name and tooltip.
    FieldControl(const ShownField& field, QWidget* panel);

    QWidget* widget() const;

    FieldValue Value() const;
    // Shows `value`; a value of another kind than the control's is skipped.
    void Show(const FieldValue& value);
    // Read-only state of a text field or list; a date field has none.
    void SetLocked(bool locked);

private:
    std::variant<std::monostate, QLineEdit*, LockableComboBox*, QDateTimeEdit*> m_widget;
};

// «Смещение 100, 8 байт, вещественное число»: where the field lies in the
// header, for the control's tooltip.
QString FieldTooltip(const layout::Field& field);

// The width a plain label asks for to show `text` in the font of `metrics`.
int LabelTextWidth(const QFontMetrics& metrics, const QString& text);

// Narrows a label's font until its text, `width` pixels wide in that font,
// fits `room` pixels.
void FitBeforeField(QLabel* label, int room, int width);

}  // namespace korvane
