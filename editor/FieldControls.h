#pragma once

#include "ShownFields.h"

#include <QString>

class QLabel;
class QWidget;

namespace korvane {

// The control that shows a field, configured for its kind: a text field
// with its typing limit, a lockable list with its entries, or a date and
// time picker on the naive clock. Owned by `panel`.
QWidget* MakeFieldControl(const ShownField& field, QWidget* panel);

// «Смещение 100, 8 байт, вещественное число»: where the field lies in the
// header, for the control's tooltip.
QString FieldTooltip(const layout::Field& field);

// Narrows a label's font until its text fits `room` pixels, if it does not.
void FitBeforeField(QLabel* label, int room);

}  // namespace korvane
