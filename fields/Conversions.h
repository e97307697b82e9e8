#pragma once

// Conversions of single values between the header's stored form and the
// text or date a control shows, by kind and without knowing the field.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <span>

namespace korvane {

// How numbers are written and read. User: the user's locale (QLocale()),
// reals with at most 15 significant digits, as the window shows them. C: the
// C locale whatever the user's, reals in the shortest form that reads back
// to the same double, as scripts read and write them. Neither uses group
// separators.
enum class NumberForm { User, C };

QString IntegerText(std::int32_t value, NumberForm form = NumberForm::User);
QString RealText(double value, NumberForm form = NumberForm::User);
QString LotText(std::int32_t hundredths, NumberForm form = NumberForm::User);
// The C form for a person reading a script's output: a whole number up to
// 10^15 in plain digits (100000, not 1e+05), which grep and awk find as the
// window shows it; any other real as RealText's C form. Both read back to
// the same double.
QString PlainRealText(double value);

// A real in the shortest form that reads back to the same double, in either
// form: where the user's 15 digits would round it away.
QString ExactRealText(double value, NumberForm form = NumberForm::User);

// Overflow: beyond the largest real; Underflow: nearer zero than the
// smallest one (1e-400), which would otherwise be stored as 0.
struct ParsedNumber {
    enum Status { Ok, NotANumber, Overflow, Underflow } status;
    double value = 0;
};

// Reads a number as the user's locale writes it, ignoring surrounding
// spaces. Where the locale's decimal separator is not a point and a point is
// not its group separator either, the C form (0.00001, 1e-5) is accepted too. Group separators are refused rather than
// guessed at, so "1,000" never turns into 1000 or 1 behind the user's back.
// NumberForm::C reads the C form only.
ParsedNumber ParseNumber(const QString& text, NumberForm form = NumberForm::User);

// A real rounded to the nearest integer, ties to even (2.5 -> 2, 3.5 -> 4),
// when that fits an int32.
struct RoundedInteger {
    bool fits;
    std::int32_t value;
};
RoundedInteger RoundToInt32(double value);

// 8-bit text in the ANSI code page: Windows-1251 where the platform has none.
// Decoding stops before the first NUL byte. Encoding cuts to the field's
// width on a character boundary, writes '?' for a character the code page
// cannot hold, and pads with spaces; returns false when it wrote such a '?'.
QString DecodeText(std::span<const std::uint8_t> bytes);
bool EncodeText(const QString& text, std::span<std::uint8_t> bytes);

// Dates are seconds since 1970-01-01 00:00:00 on a naive clock; they are
// handled as Qt::UTC so that no time zone or daylight-saving rule applies.
QDateTime Epoch();       // 1970-01-01 00:00:00, also the earliest date shown
QDateTime LatestDate();  // 2050-12-31 23:59:59
// How a date is shown, in the date fields and in every text that names one.
inline const QString kDateFormat = QStringLiteral("dd.MM.yyyy HH:mm:ss");
QString DateText(const QDateTime& value);

}  // namespace korvane
