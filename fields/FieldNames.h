#pragma once

#include "fields/ShownFields.h"
#include "header/Result.h"

#include <QString>
#include <QStringList>

#include <vector>

// The names a trader types for a field: the record's own name, the window's
// label, or a plain English alias where the record's name is misspelled; and
// the group of the trading conditions a broker sets.

namespace korvane {

namespace names {
// The shown field whose header field is named `member`; a name that is not
// a shown field stops the build.
consteval int Shown(std::string_view member)
{
    for (int i = 0; i < kShownFieldCount; ++i)
        if (LayoutOf(kShownFields[i]).name == member)
            return i;
    throw "no such shown field";
}

struct Naming {
    int shown;          // index in kShownFields
    const char* alias;  // plain English, nullptr for none
    bool condition;     // one of the trading conditions
};

// Every field that has an alias or is a condition, in header order.
inline constexpr Naming kNamings[] = {
    {Shown("CurrBase"), "BaseCurrency", false},
    {Shown("Spred"), "Spread", true},
    {Shown("MinLot"), nullptr, true},
    {Shown("MaxLot"), nullptr, true},
    {Shown("StepLot"), nullptr, true},
    {Shown("Stops"), nullptr, true},
    {Shown("Swap"), nullptr, true},
    {Shown("SwapType"), nullptr, true},
    {Shown("SwapLong"), nullptr, true},
    {Shown("SwapShort"), nullptr, true},
    {Shown("Swap3Day"), nullptr, true},
    {Shown("Leverage"), nullptr, true},
    {Shown("MarginFree"), nullptr, true},
    {Shown("Margin"), nullptr, true},
    {Shown("StopOut"), nullptr, true},
    {Shown("MarginTreb"), "MarginRequirement", true},
    {Shown("MarginTrebOb"), "MarginMandatory", true},
    {Shown("MarginTrebHej"), "MarginHedged", true},
    {Shown("MarginSplit"), nullptr, true},
    {Shown("MarginCurr"), "MarginCurrency", true},
    {Shown("Comiss"), "Commission", true},
    {Shown("ComissType"), "CommissionType", true},
    {Shown("ComissRange"), "CommissionRange", true},
    {Shown("BarFr"), "BarFrom", false},
};

constexpr bool InHeaderOrder()
{
    for (std::size_t i = 1; i < std::size(kNamings); ++i)
        if (kNamings[i - 1].shown >= kNamings[i].shown)
            return false;
    return true;
}
static_assert(InHeaderOrder(), "one row per field, in header order");
}  // namespace names

// The group `--fields conditions` names.
inline const QString kConditionsGroup = QStringLiteral("conditions");

// The record's name of a shown field (Spred).
QString RecordName(int shownIndex);
// Its plain English aliases (Spread); empty for most fields.
QStringList AliasesOf(int shownIndex);
// The trading conditions, as indices in kShownFields in header order.
std::vector<int> ConditionFields();

// A field named as a trader types it: the record's name or an alias in any
// case, or the window's label in any case. Opaque: a record name of a field
// that is not shown and cannot be set. Unknown: the description suggests the
// nearest names.
struct FieldNameError {
    enum Kind { Unknown, Opaque } kind;
    QString description;
    int layoutRow = -1;  // the opaque field's row in layout::kFields
};
Result<int, FieldNameError> FieldByName(const QString& name);

// `--fields A,B,…`: names as FieldByName takes them and the group
// `conditions`, each field once. Rows of layout::kFields in the order
// named; an opaque field only where `opaque` allows it.
enum class OpaqueFields { Refused, Allowed };
Result<std::vector<int>> ReadFieldList(const QString& list, OpaqueFields opaque);

}  // namespace korvane
