#pragma once

#include "fields/FieldValues.h"
#include "fields/ShownFields.h"

#include <QLocale>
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
// entries, or a date and time picker on the naive clock. Making, sizing,
// reading, showing, locking and the wheel's way live here only; the window
// places the widget. A plain handle: copies name the same widget.
class FieldControl {
public:
    FieldControl() = default;
    // A new control for `field`, owned by `panel`, with its name and tooltip.
    FieldControl(const ShownField& field, QWidget* panel);

    QWidget* widget() const;

    // In pixels: a list stands taller than a text or date field, and a date
    // field widens beyond `laidOut` where its date and time to the second
    // need more room.
    int height() const;
    static int HeightOf(ControlKind kind);
    // The width width() gives a date field in `panel`, reckoned without one.
    static int DateWidth(int laidOut, const QWidget* panel);
    // The locale a date field shows and picks its dates in.
    static QLocale DateLocale();
    int width(int laidOut) const;

    FieldValue Value() const;
    // Shows `value`; a value of another kind than the control's is skipped.
    void Show(const FieldValue& value);
    // Read-only state of a text field or list; a date field has none.
    void SetLocked(bool locked);

    // Whether a wheel turn over the control changes its value rather than
    // scrolling the form: only with the focus, and only a date field or an
    // unlocked list (a text field never takes the wheel).
    bool takesWheel() const;
    // Selects a text field's whole text, so that typing replaces it.
    void selectForRetyping();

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

// FitBeforeField right before the label is first drawn, then the label as
// wide as its narrowed text asks for and at least `leastWidth`; until then
// it is as wide as the room. The narrow face is loaded only for a label that
// is ever scrolled to.
void FitBeforeFieldWhenDrawn(QLabel* label, int room, int width, int leastWidth);

}  // namespace korvane
