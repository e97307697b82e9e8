#pragma once

#include "header/HeaderLayout.h"

#include <array>
#include <span>
#include <string_view>

namespace korvane {

// The header fields the window shows, in header order: how each converts,
// which control shows it and where that control stands. The window is built
// from this table and FillFields/CollectFields walk it, so nothing about a
// field is written anywhere else. Lengths are twips (15 to a pixel at 96 dpi).

// What a field's stored value is to the user, which decides how it converts.
enum class ValueKind { Integer, Real, Lot, Text, List, Period, Date };
// The kind of control that shows a value of each kind (ControlKindOf).
enum class ControlKind { Text, List, Date };
enum class Panel { Left, Right };  // Frame1, Frame2

struct ShownField {
    int layoutIndex;          // the header field's index in layout::kFields
    ValueKind kind;
    const char* control;      // the control's objectName
    Panel panel;
    int y;                    // the row's top inside its panel
    const char* labelControl; // nullptr where the row has no label
    const char* label;        // UTF-8
    int labelWidth;
    int width;                // every field ends at kFieldRight
    int maxLength;            // typing limit of a text field, 0 otherwise
    std::span<const char* const> entries;  // list entries, UTF-8
};

// The right edge of every field inside its panel.
inline constexpr int kFieldRight = 4095;

// Twips to pixels and back.
constexpr int Px(int twips) { return twips / 15; }
constexpr int Twips(int px) { return px * 15; }

namespace entries {
inline constexpr const char* kPeriod[] = {"M1", "M5", "M15", "M30", "H1", "H4", "D1", "W1", "MN1"};
inline constexpr const char* kModel[] = {"Все тики", "Контрольные точки", "По ценам открытия"};
inline constexpr const char* kProfit[] = {"Forex", "CFD", "Futures"};
inline constexpr const char* kSwapType[] = {"Points", "Dollars", "Interest"};
inline constexpr const char* kMarginFree[] = {"Don't use", "Use all", "Use profit", "Use loss"};
inline constexpr const char* kMargin[] = {"Forex", "CFD", "Futures", "CFD index"};
inline constexpr const char* kComissType[] = {"Money", "Pips", "Percent"};
inline constexpr const char* kComissRange[] = {"За лот", "За сделку"};
}  // namespace entries

// Minutes of each entry of the period list, position for position.
inline constexpr std::array<int, 9> kPeriodMinutes = {1, 5, 15, 30, 60, 240, 1440, 10080, 43200};

namespace shown {
// The index in layout::kFields of the header field named `member`; a name
// that is not there stops the build.
consteval int LayoutIndex(std::string_view member)
{
    const int index = layout::IndexOf(member);
    if (index < 0)
        throw "no such header field";
    return index;
}

using enum ValueKind;
constexpr Panel L = Panel::Left;
constexpr Panel R = Panel::Right;
// Geometry shared by most rows: wide left-panel fields, narrow right-panel ones.
constexpr int kLeftW = 1335, kRightW = 975;

inline constexpr ShownField kFields[] = {
    // layout index, kind, control, panel, y, label control, label, label width, width, max, entries
    {LayoutIndex("Version"), Integer, "txtMVersion", L, 240, "lblMain", "Версия", 735, kLeftW, 12, {}},
    {LayoutIndex("Copyright"), Text, "txtMCopyright", L, 600, "Label1", "Копирайт", 735, 2775, 64, {}},
    {LayoutIndex("Symbol"), Text, "txtMSymbol", L, 960, "Label2", "Символ", 735, kLeftW, 12, {}},
    {LayoutIndex("Period"), ValueKind::Period, "cmbMPeriod", L, 1320, "Label3", "Период", 855, kLeftW, 0, entries::kPeriod},
    {LayoutIndex("Model"), List, "cmbMModel", L, 1680, "Label4", "Модель", 735, 2895, 0, entries::kModel},
    {LayoutIndex("Bars"), Integer, "txtMBars", L, 2040, "Label5", "Баров", 735, kLeftW, 12, {}},
    {LayoutIndex("FromDate"), Date, "dtFrom", L, 2400, "Label6", "Дата с", 855, kLeftW, 0, {}},
    {LayoutIndex("ToDate"), Date, "dtTo", L, 2760, "Label7", "Дата по", 855, kLeftW, 0, {}},
    {LayoutIndex("Quality"), Real, "txtMQuality", L, 3120, "Label8", "Качество", 735, kLeftW, 12, {}},
    {LayoutIndex("CurrBase"), Text, "txtMCurrBase", L, 3480, "Label9", "Валютная база", 1335, kLeftW, 12, {}},
    {LayoutIndex("Spred"), Integer, "txtMSpred", L, 3840, "Label10", "Спрэд", 735, kLeftW, 12, {}},
    {LayoutIndex("Digits"), Integer, "txtMDigits", L, 4200, "Label11", "Точность", 735, kLeftW, 12, {}},
    {LayoutIndex("Point"), Real, "txtMPoint", L, 4560, "Label12", "Пойнт", 735, kLeftW, 12, {}},
    {LayoutIndex("MinLot"), Lot, "txtMMinLot", L, 4920, "Label13", "Мин. лот", 735, kLeftW, 12, {}},
    {LayoutIndex("MaxLot"), Lot, "txtMMaxLot", L, 5280, "Label14", "Макс. лот", 855, kLeftW, 12, {}},
    {LayoutIndex("StepLot"), Lot, "txtMStepLot", L, 5640, "Label15", "Шаг лота", 855, kLeftW, 12, {}},
    {LayoutIndex("Stops"), Integer, "txtMStops", L, 6000, "Label16", "Стопы", 735, kLeftW, 12, {}},
    {LayoutIndex("Pending"), Integer, "txtMPending", L, 6360, "Label17", "Закрытие отложенных в конце дня", 2775, kLeftW, 12, {}},
    {LayoutIndex("Contract"), Real, "txtMContract", L, 6720, "Label18", "Контракт", 855, kLeftW, 12, {}},
    {LayoutIndex("TickPrice"), Real, "txtMTickPrice", L, 7080, "Label19", "Цена тика", 855, kLeftW, 12, {}},
    {LayoutIndex("TickSize"), Real, "txtMTickSize", L, 7440, "Label20", "Тик", 855, kLeftW, 12, {}},
    {LayoutIndex("Profit"), List, "cmbMProfit", R, 7440, "Label21", "Профиты", 855, kLeftW, 0, entries::kProfit},
    {LayoutIndex("Swap"), Integer, "txtMSwap", R, 240, "Label22", "Разрешение свопа", 1575, kRightW, 12, {}},
    {LayoutIndex("SwapType"), List, "cmbMSwap", R, 2040, "Label23", "Тип свопа", 855, kLeftW, 0, entries::kSwapType},
    {LayoutIndex("SwapLong"), Real, "txtMSwapLong", R, 1320, "Label24", "Длинный своп", 1215, kRightW, 12, {}},
    {LayoutIndex("SwapShort"), Real, "txtMSwapShort", R, 1680, "Label25", "Короткий своп", 1215, kRightW, 12, {}},
    {LayoutIndex("Swap3Day"), Integer, "txtM3Swap", R, 600, "Label26", "День 3х свопа", 1215, kRightW, 12, {}},
    {LayoutIndex("Leverage"), Integer, "txtMLeverage", R, 960, "Label27", "Плечо", 735, kRightW, 12, {}},
    {LayoutIndex("MarginFree"), List, "cmbMMarginFree", R, 2400, "Label28", "Тип расчета своб. маржи", 2415, kLeftW, 0, entries::kMarginFree},
    {LayoutIndex("Margin"), List, "cmbMMargin", R, 2760, "Label29", "Тип расчета маржи", 1575, kLeftW, 0, entries::kMargin},
    {LayoutIndex("StopOut"), Integer, "txtMStopOut", R, 3120, "Label30", "Стоп-аут", 855, kRightW, 12, {}},
    {LayoutIndex("MarginTreb"), Real, "txtMMarginTreb", R, 3480, "Label31", "Марж. требования", 1935, kRightW, 12, {}},
    {LayoutIndex("MarginTrebOb"), Real, "txtMMarginTrebOb", R, 3840, "Label32", "Обяз. марж. требования", 2055, kRightW, 12, {}},
    {LayoutIndex("MarginTrebHej"), Real, "txtMMarginTrebHej", R, 4200, "Label33", "Марж. требования хедж.", 1935, kRightW, 12, {}},
    {LayoutIndex("MarginSplit"), Integer, "txtMMarginSplit", R, 4560, "Label34", "Делитель маржи", 1455, kRightW, 12, {}},
    {LayoutIndex("MarginCurr"), Text, "txtMMarginCurr", R, 4920, "Label35", "Валюта маржи", 1455, kRightW, 12, {}},
    {LayoutIndex("Comiss"), Real, "txtMComiss", R, 5280, "Label36", "Комиссия", 855, kRightW, 12, {}},
    {LayoutIndex("ComissType"), List, "cmbMComissType", R, 5640, "Label37", "Тип комиссии", 1215, kLeftW, 0, entries::kComissType},
    {LayoutIndex("ComissRange"), List, "cmbMComissRange", R, 6000, nullptr, "", 0, kLeftW, 0, entries::kComissRange},
    {LayoutIndex("BarFr"), Integer, "txtMBarFr", R, 6360, "Label38", "С бара", 855, kRightW, 12, {}},
    {LayoutIndex("BarTo"), Integer, "txtMBarTo", R, 6720, "Label39", "По бар", 855, kRightW, 12, {}},
    {LayoutIndex("BestBar"), Integer, "txtMBestBar", R, 7080, "Label40", "Качественный бар с", 1695, kRightW, 12, {}},
};
}  // namespace shown

inline constexpr std::span<const ShownField> kShownFields = shown::kFields;
inline constexpr int kShownFieldCount = int(std::size(shown::kFields));

constexpr ControlKind ControlKindOf(ValueKind k)
{
    switch (k) {
    case ValueKind::List:
    case ValueKind::Period: return ControlKind::List;
    case ValueKind::Date: return ControlKind::Date;
    default: return ControlKind::Text;
    }
}

// Index in kShownFields of the field shown in `control`, or -1.
constexpr int IndexOfControl(std::string_view control)
{
    for (int i = 0; i < kShownFieldCount; ++i)
        if (kShownFields[i].control == control)
            return i;
    return -1;
}

// The header layout field of a shown field.
constexpr const layout::Field& LayoutOf(const ShownField& f)
{
    return layout::kFields[f.layoutIndex];
}

// The left edge of a shown field inside its panel.
constexpr int LeftOf(const ShownField& f)
{
    return kFieldRight - f.width;
}

// For each layout field, the index in kShownFields of the field there, or -1
// for the opaque fields, which are not shown.
inline constexpr std::array<int, layout::kFieldCount> kShownIndexOfRow = [] {
    std::array<int, layout::kFieldCount> index{};
    index.fill(-1);
    for (int i = 0; i < kShownFieldCount; ++i)
        index[std::size_t(kShownFields[i].layoutIndex)] = i;
    return index;
}();

namespace shown {
constexpr bool IsWellFormed()
{
    int lastOffset = -1;
    int rows[2] = {0, 0};
    for (const ShownField& f : kFields) {
        const layout::Field& field = LayoutOf(f);
        if (field.offset <= lastOffset || field.type == layout::FieldType::Bytes)
            return false;
        lastOffset = field.offset;
        if ((ControlKindOf(f.kind) == ControlKind::List) == f.entries.empty())
            return false;
        if ((f.y - 240) % 360 != 0)
            return false;
        ++rows[int(f.panel)];
    }
    return rows[0] == 21 && rows[1] == 21;
}
static_assert(std::size(kFields) == 42);
static_assert(IsWellFormed(), "shown fields must be in header order, name real fields and fill 21 rows a panel");
static_assert(std::size(entries::kPeriod) == kPeriodMinutes.size());
}  // namespace shown

}  // namespace korvane
