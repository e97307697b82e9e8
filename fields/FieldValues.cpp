/*
 * Sets each variant to the alternative its control kind uses; a default-built one would hold a
 * QString, and std::get<int> on it would throw.
 */
#include "fields/FieldValues.h"

namespace korvane {

FieldValues InitialFieldValues()
{
    FieldValues values;
    for (int i = 0; i < kShownFieldCount; ++i) {
        switch (ControlKindOf(kShownFields[i].kind)) {
        case ControlKind::Text: values[i] = QString(); break;
        case ControlKind::List: values[i] = -1; break;
        case ControlKind::Date: values[i] = QDateTime(QDate(2005, 12, 20), QTime(0, 0), Qt::UTC); break;
        }
    }
    return values;
}

}  // namespace korvane
