/*
 * Ties each byte range of the 384-byte header to a HistoryHeader member through a constexpr table,
 * and checks that table while compiling. MemberWidth and TypeFitsMember compare one row with the
 * member it points at. IsGapFreeAndComplete applies both in table order, and a static_assert turns
 * a mismatch into a build error. IndexOf then finds a row by its name.
 */
#pragma once

#include "header/HistoryHeader.h"

#include <string_view>
#include <variant>

namespace korvane {

// The on-disk layout of HistoryHeader, written once: decoding and encoding
// walk this table, and each shown field names its row here for its member,
// offset, width and type.
namespace layout {

// Text and Bytes both stand for byte-array members; the compile-time check accepts either for an
// array, so the choice rests on the row alone.
enum class FieldType { Int32, Float64, Text, Bytes };

using MemberPtr = std::variant<std::int32_t HistoryHeader::*,
                               double HistoryHeader::*,
                               HistoryHeader::Bytes<4> HistoryHeader::*,
                               HistoryHeader::Bytes<12> HistoryHeader::*,
                               HistoryHeader::Bytes<64> HistoryHeader::*>;

struct Field {
    std::string_view name;
    int offset;
    int width;
    FieldType type;
    // A pointer to member holds no address of its own: it has to be applied to a HistoryHeader
    // object.
    MemberPtr member;
};

using enum FieldType;
using H = HistoryHeader;

// Rows must stay in offset order, each starting where the one before ends: Quality at 100 is 8
// wide, so Opaque1 starts at 108.
inline constexpr Field kFields[] = {
    {"Version", 0, 4, Int32, &H::Version},
    {"Copyright", 4, 64, Text, &H::Copyright},
    {"Symbol", 68, 12, Text, &H::Symbol},
    {"Period", 80, 4, Int32, &H::Period},
    {"Model", 84, 4, Int32, &H::Model},
    {"Bars", 88, 4, Int32, &H::Bars},
    {"FromDate", 92, 4, Int32, &H::FromDate},
    {"ToDate", 96, 4, Int32, &H::ToDate},
    {"Quality", 100, 8, Float64, &H::Quality},
    {"Opaque1", 108, 4, Bytes, &H::Opaque1},
    {"CurrBase", 112, 12, Text, &H::CurrBase},
    {"Spred", 124, 4, Int32, &H::Spred},
    {"Digits", 128, 4, Int32, &H::Digits},
    {"Opaque2", 132, 4, Bytes, &H::Opaque2},
    {"Point", 136, 8, Float64, &H::Point},
    {"MinLot", 144, 4, Int32, &H::MinLot},
    {"MaxLot", 148, 4, Int32, &H::MaxLot},
    {"StepLot", 152, 4, Int32, &H::StepLot},
    {"Stops", 156, 4, Int32, &H::Stops},
    {"Pending", 160, 4, Int32, &H::Pending},
    {"Opaque3", 164, 4, Bytes, &H::Opaque3},
    {"Contract", 168, 8, Float64, &H::Contract},
    {"TickPrice", 176, 8, Float64, &H::TickPrice},
    {"TickSize", 184, 8, Float64, &H::TickSize},
    {"Profit", 192, 4, Int32, &H::Profit},
    {"Swap", 196, 4, Int32, &H::Swap},
    {"SwapType", 200, 4, Int32, &H::SwapType},
    {"Opaque4", 204, 4, Bytes, &H::Opaque4},
    {"SwapLong", 208, 8, Float64, &H::SwapLong},
    {"SwapShort", 216, 8, Float64, &H::SwapShort},
    {"Swap3Day", 224, 4, Int32, &H::Swap3Day},
    {"Leverage", 228, 4, Int32, &H::Leverage},
    {"MarginFree", 232, 4, Int32, &H::MarginFree},
    {"Margin", 236, 4, Int32, &H::Margin},
    {"StopOut", 240, 4, Int32, &H::StopOut},
    {"Opaque5", 244, 4, Bytes, &H::Opaque5},
    {"MarginTreb", 248, 8, Float64, &H::MarginTreb},
    {"MarginTrebOb", 256, 8, Float64, &H::MarginTrebOb},
    {"MarginTrebHej", 264, 8, Float64, &H::MarginTrebHej},
    {"MarginSplit", 272, 4, Int32, &H::MarginSplit},
    {"Opaque6", 276, 4, Bytes, &H::Opaque6},
    {"MarginCurr", 280, 12, Text, &H::MarginCurr},
    {"Comiss", 292, 8, Float64, &H::Comiss},
    {"ComissType", 300, 4, Int32, &H::ComissType},
    {"ComissRange", 304, 4, Int32, &H::ComissRange},
    {"BarFr", 308, 4, Int32, &H::BarFr},
    {"BarTo", 312, 4, Int32, &H::BarTo},
    {"BestBar", 316, 4, Int32, &H::BestBar},
    {"OpaqueTail", 320, 64, Bytes, &H::OpaqueTail},
};

inline constexpr int kFieldCount = int(std::size(kFields));

// Width in bytes of the member a table row points at.
constexpr int MemberWidth(const MemberPtr& member)
{
    // The operand of sizeof is not evaluated, so no header is built here; for CurrBase the result
    // is 12.
    return std::visit([](auto ptr) { return int(sizeof(HistoryHeader{}.*ptr)); }, member);
}

constexpr bool TypeFitsMember(const Field& f)
{
    // Whatever is neither an int32 nor a double counts as an array, so another scalar type added
    // to MemberPtr must be excluded here too.
    const bool isArray = !std::holds_alternative<std::int32_t H::*>(f.member)
                         && !std::holds_alternative<double H::*>(f.member);
    switch (f.type) {
    case Int32: return std::holds_alternative<std::int32_t H::*>(f.member);
    case Float64: return std::holds_alternative<double H::*>(f.member);
    case Text:
    case Bytes: return isArray;
    }
    return false;
}

constexpr bool IsGapFreeAndComplete()
{
    int next = 0;
    for (const Field& f : kFields) {
        // Demanding the exact offset rejects gaps, overlaps and misplaced rows alike.
        if (f.offset != next || f.width != MemberWidth(f.member) || !TypeFitsMember(f))
            return false;
        next += f.width;
    }
    // Catches rows missing at the end, which no later offset would reveal; OpaqueTail gives 320 +
    // 64 = 384.
    return next == int(HistoryHeader::kSize);
}

// Splitting or merging rows can keep the sum at 384, but it changes this count.
static_assert(kFieldCount == 49);
static_assert(IsGapFreeAndComplete(),
              "header layout must be in order, gap-free, typed as its members and 384 bytes long");

// Index of the row with the given field name, or -1.
constexpr int IndexOf(std::string_view name)
{
    for (int i = 0; i < kFieldCount; ++i)
        if (kFields[i].name == name)
            return i;
    // Not a valid index into kFields, so test for it before using the result.
    return -1;
}

}  // namespace layout

}  // namespace korvane
