#pragma once

#include <QString>

// What `korvane --list-fields` prints: every field under each name a
// trader may type, its kind and the values it takes, and the conditions
// group.

namespace korvane {

// The kind and values of one shown field, as a script writes them
// ("целое от -2147483648 до 2147483647", "список: 0 Money, 1 Pips, 2 Percent").
QString ValuesText(int shownIndex);

// The whole list, one line per field.
QString FieldCatalogue();

}  // namespace korvane
