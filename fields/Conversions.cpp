#include "fields/Conversions.h"

#include <QLocale>
#include <QStringEncoder>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane {

namespace {

QLocale UserLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

QLocale CLocale()
{
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

#ifdef Q_OS_WIN
// The system's ANSI code page.
QStringEncoder AnsiEncoder() { return QStringEncoder(QStringConverter::System); }
QStringDecoder AnsiDecoder() { return QStringDecoder(QStringConverter::System); }
#else
constexpr char kCodePage[] = "windows-1251";
QStringEncoder AnsiEncoder() { return QStringEncoder(kCodePage); }
QStringDecoder AnsiDecoder() { return QStringDecoder(kCodePage); }
#endif

// Qt refuses a number too close to zero for a real just as it refuses
// letters, with a zero value. Such a text is well formed, so it reads (as
// zero) once its nonzero digits are made zeros, while a text that is no
// number stays unreadable.
bool Underflows(const QLocale& locale, const QString& text)
{
    QString zeroed = text;
    bool nonzero = false;
    for (QChar& c : zeroed) {
        if (c.isDigit() && c.digitValue() > 0) {
            c = QChar(c.unicode() - c.digitValue());  // the zero of the same script
            nonzero = true;
        }
    }
    bool ok = false;
    locale.toDouble(zeroed, &ok);
    return nonzero && ok;
}

}  // namespace

QString IntegerText(std::int32_t value, NumberForm form)
{
    return (form == NumberForm::C ? CLocale() : UserLocale()).toString(value);
}

QString RealText(double value, NumberForm form)
{
    if (form == NumberForm::User)
        return UserLocale().toString(value, 'g', 15);
    // Qt writes -0.0 as "0", which reads back as another double; JSON
    // readers take "-0" for the integer 0.
    if (value == 0 && std::signbit(value))
        return QStringLiteral("-0.0");
    return CLocale().toString(value, 'g', QLocale::FloatingPointShortest);
}

QString PlainRealText(double value)
{
    constexpr double kPlainUpTo = 1e15;
    if (value != 0 && std::abs(value) <= kPlainUpTo && std::trunc(value) == value)
        return CLocale().toString(value, 'f', 0);
    return RealText(value, NumberForm::C);
}

QString ExactRealText(double value, NumberForm form)
{
    if (form == NumberForm::C)
        return RealText(value, form);
    const QLocale locale = UserLocale();
    if (value == 0 && std::signbit(value))  // which Qt writes as a plain zero
        return locale.negativeSign() + locale.zeroDigit();
    return locale.toString(value, 'g', QLocale::FloatingPointShortest);
}

QString LotText(std::int32_t hundredths, NumberForm form)
{
    return RealText(hundredths / 100.0, form);
}

ParsedNumber ParseNumber(const QString& text, NumberForm form)
{
    const QString trimmed = text.trimmed();
    const QLocale user = form == NumberForm::C ? CLocale() : UserLocale();
    // The C form only where a point cannot be the locale's grouping: in
    // de_DE "1.000" means a thousand, so it is refused, never read as 1.
    const QString point = QStringLiteral(".");
    const bool alsoC = user.decimalPoint() != point && user.groupSeparator() != point;
    bool ok = false;
    double value = user.toDouble(trimmed, &ok);
    if (!ok && !std::isinf(value) && alsoC)
        value = CLocale().toDouble(trimmed, &ok);
    if (ok)
        return {ParsedNumber::Ok, value};
    if (std::isinf(value))  // Qt's sign of an overflow
        return {ParsedNumber::Overflow, value};
    if (Underflows(user, trimmed) || (alsoC && Underflows(CLocale(), trimmed)))
        return {ParsedNumber::Underflow, 0};
    return {ParsedNumber::NotANumber, 0};
}

RoundedInteger RoundToInt32(double value)
{
    const double rounded = std::nearbyint(value);  // default rounding: ties to even
    if (!(rounded >= std::numeric_limits<std::int32_t>::min()
          && rounded <= std::numeric_limits<std::int32_t>::max()))
        return {false, 0};
    return {true, std::int32_t(rounded)};
}

QString DecodeText(std::span<const std::uint8_t> bytes)
{
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t(0));
    const QByteArrayView shown(bytes.data(), end - bytes.begin());
    QStringDecoder decoder = AnsiDecoder();
    return decoder.decode(shown);
}

bool EncodeText(const QString& text, std::span<std::uint8_t> bytes)
{
    QStringEncoder encoder = AnsiEncoder();
    std::size_t used = 0;
    bool held = true;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length =
            (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
        QByteArray encoded = encoder.encode(QStringView(text).sliced(i, length));
        // Windows' converter marks what it cannot represent with one '?'
        // per UTF-16 unit, so a surrogate pair would take two bytes.
        if (encoder.hasError() || encoded.isEmpty() || (encoded.contains('?') && text[i] != u'?')) {
            encoded = QByteArrayLiteral("?");
            encoder = AnsiEncoder();  // the error flag outlives resetState()
            held = false;
        }
        if (used + std::size_t(encoded.size()) > bytes.size())
            break;
        std::copy(encoded.begin(), encoded.end(), bytes.begin() + std::ptrdiff_t(used));
        used += std::size_t(encoded.size());
        i += length;
    }
    std::fill(bytes.begin() + std::ptrdiff_t(used), bytes.end(), std::uint8_t(' '));
    return held;
}

QDateTime Epoch()
{
    return QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
}

QDateTime LatestDate()
{
    return QDateTime(QDate(2050, 12, 31), QTime(23, 59, 59), Qt::UTC);
}

QString DateText(const QDateTime& value)
{
    return value.toString(kDateFormat);
}

}  // namespace korvane
