/*
 * Finds where two headers differ by encoding both and comparing their bytes field by field, then
 * words each difference as the window would show it. Both comparisons end in one shared walk over
 * the layout rows. The one that takes the window's values first collects them over a copy of the
 * header, and sets aside those that fail, with their typed text and reason. The reverse step,
 * taking a value from the other header, checks by a round trip that the text stores the same
 * number.
 */
#include "fields/HeaderComparison.h"

#include "fields/ShownFields.h"
#include "header/HeaderCodec.h"

#include <QByteArrayView>

#include <array>
#include <cstring>
#include <optional>

namespace korvane {

namespace {

QByteArrayView BytesAt(const HeaderBytes& bytes, const layout::Field& f)
{
    return QByteArrayView(bytes.data() + f.offset, f.width);
}

// Only for fields of kind Real: std::get throws when the layout's member is not a double, so
// callers test the kind first.
double RealAt(const HistoryHeader& header, int index)
{
    return header.*std::get<double HistoryHeader::*>(LayoutOf(kShownFields[index]).member);
}

// A failure's description without the field's name it opens with.
QString ReasonOnly(const FieldError& error)
{
    const QString prefix = QStringLiteral("«%1»: ").arg(FieldName(kShownFields[error.field]));
    return error.description.startsWith(prefix) ? error.description.mid(prefix.size()) : error.description;
}

QString FillReason(const HistoryHeader& header, int index, NumberForm form)
{
    const Result<FieldValue, FieldError> filled = FillField(header, index, form);
    return filled ? QString() : ReasonOnly(filled.error());
}

// A control's value as the user typed or picked it.
QString TypedText(const FieldValue& value, int index)
{
    if (const auto* text = std::get_if<QString>(&value))
        return kShownFields[index].kind == ValueKind::Text ? QStringLiteral("«%1»").arg(*text) : *text;
    if (const auto* date = std::get_if<QDateTime>(&value))
        return DateText(*date);
    // What is neither text nor date must be a list position. One outside the entries, such as -1,
    // is written as the number itself.
    const int position = std::get<int>(value);
    const ShownField& f = kShownFields[index];
    return position >= 0 && position < int(f.entries.size()) ? QString::fromUtf8(f.entries[std::size_t(position)])
                                                             : QString::number(position);
}

// The window's values that would not store: the text shown for each, and why.
struct Unstored {
    QString text;
    QString reason;
};
using UnstoredFields = std::array<std::optional<Unstored>, kShownFieldCount>;

HeaderComparison Compare(const HistoryHeader& ours, const HistoryHeader& theirs, NumberForm form,
                         const UnstoredFields& unstored)
{
    const HeaderBytes a = EncodeHeader(ours);
    const HeaderBytes b = EncodeHeader(theirs);
    HeaderComparison comparison;
    // Rows are walked in layout order, which keeps both result lists sorted by row;
    // DescribeChanges merges them relying on that.
    for (int row = 0; row < layout::kFieldCount; ++row) {
        const layout::Field& f = layout::kFields[row];
        const int index = kShownIndexOfRow[std::size_t(row)];
        const bool typed = index >= 0 && unstored[std::size_t(index)].has_value();
        // Bytes are compared, not values, so 0.0 and -0.0 count as different. A value that did not
        // store is listed even when the bytes match, since `ours` does not hold what was typed.
        if (!typed && BytesAt(a, f) == BytesAt(b, f))
            continue;
        if (index < 0) {
            comparison.opaqueRows.push_back(row);
            continue;
        }
        FieldDifference d;
        d.field = index;
        if (typed) {
            d.ours = unstored[std::size_t(index)]->text;
            d.oursReason = unstored[std::size_t(index)]->reason;
        } else {
            d.ours = DisplayText(ours, index, form);
            d.oursReason = FillReason(ours, index, form);
        }
        d.theirs = DisplayText(theirs, index, form);
        d.theirsReason = FillReason(theirs, index, form);
        // Two reals can round to one shown text: 0.1 and the next double above it become
        // 0.10000000000000001 and 0.10000000000000002 here. If the texts still match, `sameText`
        // tells the caller that only the bytes differ.
        if (d.ours == d.theirs && d.oursReason.isEmpty() && d.theirsReason.isEmpty()) {
            if (kShownFields[index].kind == ValueKind::Real) {
                d.ours = ExactRealText(RealAt(ours, index), form);
                d.theirs = ExactRealText(RealAt(theirs, index), form);
            }
            d.sameText = d.ours == d.theirs;
        }
        comparison.fields.push_back(std::move(d));
    }
    return comparison;
}

}  // namespace

HeaderComparison CompareHeaders(const HistoryHeader& ours, const HistoryHeader& theirs, NumberForm form)
{
    return Compare(ours, theirs, form, {});
}

HeaderComparison CompareWithValues(const HistoryHeader& header, const FieldValues& values,
                                   const HistoryHeader& theirs)
{
    // The copy supplies the opaque bytes, which no control holds.
    HistoryHeader ours = header;
    UnstoredFields unstored;
    for (int i = 0; i < kShownFieldCount; ++i) {
        // Each value into its own bytes: fields do not overlap, so one
        // header holds them all.
        if (const FieldStatus stored = CollectField(values[i], i, ours, NumberForm::User); !stored)
            unstored[std::size_t(i)] = Unstored{TypedText(values[i], i), ReasonOnly(stored.error())};
    }
    return Compare(ours, theirs, NumberForm::User, unstored);
}

Result<FieldValue, FieldError> ValueToTake(const HistoryHeader& theirs, int index)
{
    Result<FieldValue, FieldError> filled = FillField(theirs, index, NumberForm::User);
    if (!filled || kShownFields[index].kind != ValueKind::Real)
        return filled;
    const double stored = RealAt(theirs, index);
    // The shown text is kept only if it reads back to the same bits. memcmp tells -0.0 from 0.0,
    // which == would not.
    const ParsedNumber read = ParseNumber(std::get<QString>(filled.value()));
    if (read.status == ParsedNumber::Ok && std::memcmp(&read.value, &stored, sizeof stored) == 0)
        return filled;
    // 17 significant digits are enough to bring back any finite double exactly.
    return Result<FieldValue, FieldError>::Success(ExactRealText(stored));
}

QString OpaqueText(int layoutRow)
{
    const layout::Field& f = layout::kFields[layoutRow];
    // The last byte is included: offset 320 and width 64 give 320–383.
    return QStringLiteral("скрытые байты %1–%2").arg(f.offset).arg(f.offset + f.width - 1);
}

}  // namespace korvane
