/*
 * Turns one source into checked field settings. SettingsFromSource has Read tell a JSON text from
 * a history header; either way the result is a list of offers, each a shown field with its value
 * as text. The fields wanted are then picked from the offers, and each picked text goes through
 * ReadScriptValue, so a header, its printed JSON and a preset share one set of checks. Failures
 * travel up as plain texts, and SettingsFromSource puts the source's name before those that
 * concern its content.
 */
#include "app/SourceSettings.h"

#include "app/TextForm.h"

#include "fields/Conversions.h"
#include "fields/FieldNames.h"
#include "fields/FillCollect.h"
#include "fields/ScriptForm.h"
#include "header/HeaderFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>

namespace korvane {

namespace {

using R = Result<std::vector<FieldSetting>>;

// A value the source holds for a shown field, as --set would read it.
struct Offered {
    // An index into kShownFields, not a row of layout::kFields; SettingsFromSource maps rows to it
    // before comparing.
    int field;
    QString text;
    QString note;  // why the source's own header cannot show it; empty when it can
};
using Offers = Result<std::vector<Offered>>;

QString ParseErrorText(QJsonParseError::ParseError error)
{
    switch (error) {
    case QJsonParseError::UnterminatedObject: return QStringLiteral("объект не закрыт");
    case QJsonParseError::MissingNameSeparator: return QStringLiteral("после имени нет «:»");
    case QJsonParseError::UnterminatedArray: return QStringLiteral("массив не закрыт");
    case QJsonParseError::MissingValueSeparator: return QStringLiteral("между значениями нет «,»");
    case QJsonParseError::IllegalValue: return QStringLiteral("недопустимое значение");
    case QJsonParseError::TerminationByNumber: return QStringLiteral("текст оборвался на числе");
    case QJsonParseError::IllegalNumber: return QStringLiteral("недопустимое число");
    case QJsonParseError::IllegalEscapeSequence: return QStringLiteral("недопустимая последовательность с «\\»");
    case QJsonParseError::IllegalUTF8String: return QStringLiteral("строка не в UTF-8");
    case QJsonParseError::UnterminatedString: return QStringLiteral("строка не закрыта");
    case QJsonParseError::MissingObject: return QStringLiteral("нет объекта или массива");
    case QJsonParseError::DeepNesting: return QStringLiteral("слишком глубокая вложенность");
    case QJsonParseError::DocumentTooLarge: return QStringLiteral("слишком большой документ");
    case QJsonParseError::GarbageAtEnd: return QStringLiteral("лишний текст после конца");
    // FromJson asks only after a failed parse, so the empty text below stands for no real error.
    case QJsonParseError::NoError: break;
    }
    return {};
}

// Line and column, from 1, of the character a parse error names: Qt's
// offset is just past it. At a line's end, the next line's start.
QString Position(const QByteArray& bytes, int offset)
{
    qsizetype at = std::max(offset - 1, 0);
    if (at < bytes.size() && bytes[at] == '\n')
        ++at;
    const QByteArray before = bytes.left(at);
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    // The column counts decoded UTF-16 units, not bytes, so a Cyrillic letter before the error
    // moves it by one and not two.
    return QStringLiteral("строка %1, столбец %2")
        .arg(before.count('\n') + 1)
        .arg(QString::fromUtf8(before.mid(lineStart)).size() + 1);
}

// Qt reads -0.0 as the integer 0, which would store +0.0: each negative
// zero outside the strings becomes the text "-0.0", which --set reads back.
QByteArray NegativeZerosAsText(const QByteArray& json)
{
    QByteArray out;
    bool inString = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        out += c;
        if (inString) {
            // The escaped character is copied along with its backslash, so that \" does not end
            // the string.
            if (c == '\\' && i + 1 < json.size())
                out += json[++i];
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '-') {
            qsizetype end = i + 1;
            while (end < json.size() && QByteArrayView("0123456789.eE+-").contains(json[end]))
                ++end;
            bool ok = false;
            if (json.mid(i, end - i).toDouble(&ok) == 0 && ok) {
                // The minus is already in the output and the new text brings its own. In
                // {"a":-0.0} the minus is at 5 and end is 9, so i becomes 8 and the loop goes on
                // at the closing brace.
                out.chop(1);
                out += "\"-0.0\"";
                i = end - 1;
            }
        }
    }
    return out;
}

// ValueText describes only values it refuses, so a number gets here just for a text or date field.
QString Describe(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Array: return QStringLiteral("массив");
    case QJsonValue::Object: return QStringLiteral("объект");
    case QJsonValue::Double: return PlainRealText(value.toDouble());
    default: return QStringLiteral("«%1»").arg(value.toString());
    }
}

// A JSON member's value as --set's text: a string as it is, a number in
// the C form; a text or a date only from a string.
Result<QString> ValueText(int field, const QJsonValue& value)
{
    // This looks at the JSON type alone: a string passes even for a numeric field, and whether it
    // reads as a number is settled later by ReadScriptValue. Booleans, nulls, arrays and objects
    // are refused for every kind.
    const ValueKind kind = kShownFields[field].kind;
    const bool textual = kind == ValueKind::Text || kind == ValueKind::Date;
    if (value.isString())
        return Result<QString>::Success(value.toString());
    if (value.isDouble() && !textual)
        return Result<QString>::Success(PlainRealText(value.toDouble()));
    const QString wanted = textual ? QStringLiteral("нужен текст в кавычках") : QStringLiteral("нужно число или текст");
    return Result<QString>::Failure(
        QStringLiteral("у поля «%1» значение %2, а %3").arg(RecordName(field), Describe(value), wanted));
}

// A preset: each member names a field, once.
Offers FromPreset(const QJsonObject& preset)
{
    std::vector<Offered> offered;
    for (auto member = preset.begin(); member != preset.end(); ++member) {
        const auto field = FieldByName(member.key());
        if (!field)
            return Offers::Failure(field.error().description);
        // QJsonObject holds a key once, so a field can come twice only through two different
        // spellings that FieldByName resolves to the same one.
        for (const Offered& earlier : offered)
            if (earlier.field == field.value())
                return Offers::Failure(QStringLiteral("поле «%1» указано дважды").arg(member.key()));
        const Result<QString> text = ValueText(field.value(), member.value());
        if (!text)
            return Offers::Failure(text.error());
        offered.push_back({field.value(), text.value(), {}});
    }
    return Offers::Success(std::move(offered));
}

// One file's object as --show --json prints it: its shown fields by their
// record names, with the notes on those its header cannot show.
Offers FromShown(const QJsonObject& file)
{
    if (file.contains(QStringLiteral("error")))
        return Offers::Failure(QStringLiteral("в нём нет заголовка: ") + file.value(QStringLiteral("error")).toString());
    // A missing or wrongly typed member becomes an empty object. No field is offered then, and
    // SettingsFromSource reports the first one asked for as absent.
    const QJsonObject header = file.value(QStringLiteral("header")).toObject();
    const QJsonObject notes = file.value(QStringLiteral("notes")).toObject();
    std::vector<Offered> offered;
    for (int i = 0; i < kShownFieldCount; ++i) {
        const QString name = RecordName(i);
        // Output made with --fields holds only some fields, so a gap is no error until that field
        // is wanted. Opaque fields are passed over, as the loop visits shown ones only.
        if (!header.contains(name))
            continue;
        const Result<QString> text = ValueText(i, header.value(name));
        if (!text)
            return Offers::Failure(text.error());
        offered.push_back({i, text.value(), notes.value(name).toString()});
    }
    return Offers::Success(std::move(offered));
}

struct Source {
    Offers offers;
    // Lets SettingsFromSource take every offer when no rows were given; its value means nothing
    // when offers is a failure.
    bool preset = false;
};

Source FromJson(const QByteArray& bytes)
{
    QJsonParseError error;
    // The original bytes are parsed first, so that an error's position fits the text the user
    // wrote; the rewritten text is longer, as -0 grows from two characters to six.
    QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return {Offers::Failure(QStringLiteral("не читается как JSON: %1: %2")
                                    .arg(Position(bytes, error.offset), ParseErrorText(error.error))),
                false};
    document = QJsonDocument::fromJson(NegativeZerosAsText(bytes));
    if (document.isArray()) {
        const QJsonArray files = document.array();
        // --show --json prints an array even for a single file, so exactly one element is the
        // normal case.
        if (files.size() != 1)
            return {Offers::Failure(QStringLiteral("в нём заголовки %1 файлов, а нужен один").arg(files.size())), false};
        return {FromShown(files.first().toObject()), false};
    }
    const QJsonObject object = document.object();
    // Both members must be there for the object to count as one printed file; any other object is
    // read as a preset.
    if (object.contains(QStringLiteral("header")) && object.contains(QStringLiteral("file")))
        return {FromShown(object), false};
    return {FromPreset(object), true};
}

// The history check: a header the window can show.
Offers FromHeader(const HistoryHeader& header)
{
    // Filled only to learn whether FillFields accepts the header; the offers below come from
    // ScriptValueOf.
    FieldValues values = InitialFieldValues();
    if (const FieldStatus filled = FillFields(header, values); !filled)
        return Offers::Failure(QStringLiteral("это не заголовок файла истории (%1)")
                                   .arg(filled.error().badStructure ? kBadStructure : filled.error().description));
    std::vector<Offered> offered;
    for (int i = 0; i < kShownFieldCount; ++i) {
        // The same form --show --json prints. A note does not fail here, since the field may not
        // be among those asked for.
        const ScriptValue value = ScriptValueOf(header, i, ScriptText::Json);
        offered.push_back({i, value.text, value.note});
    }
    return Offers::Success(std::move(offered));
}

// A JSON text begins with an object or an array; a history header never
// does (it begins with its version number).
bool LooksLikeJson(const QByteArray& start)
{
    QByteArray text = start;
    // The byte order mark goes before trimming, which removes only white space and would stop at
    // it.
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    text = text.trimmed();
    return text.startsWith('{') || text.startsWith('[');
}

Source Read(const QString& source, const std::function<QByteArray()>& standardInput)
{
    if (source == QStringLiteral("-"))
        return FromJson(standardInput());
    QFile file(source);
    // A path that is no regular file, or does not open, falls through to ReadHeaderFile, whose
    // failure then describes the trouble.
    if (QFileInfo(source).isFile() && file.open(QIODevice::ReadOnly)) {
        // peek leaves the position at the start, so readAll still returns the whole text.
        if (LooksLikeJson(file.peek(4096)))
            return FromJson(file.readAll());
    }
    const auto read = ReadHeaderFile(source);
    if (!read)
        return {Offers::Failure(read.error().description), false};
    return {FromHeader(read.value()), false};
}

}  // namespace

Result<std::vector<FieldSetting>> SettingsFromSource(const QString& source, const std::optional<std::vector<int>>& rows,
                                                     const std::function<QByteArray()>& standardInput)
{
    const QString shownName = source == QStringLiteral("-") ? QStringLiteral("стандартный ввод")
                                                            : NameOnOneLine(source);
    const auto failure = [&](const QString& what) { return R::Failure(shownName + QStringLiteral(": ") + what); };
    const Source read = Read(source, standardInput);
    if (!read.offers)
        return failure(read.offers.error());
    const std::vector<Offered>& offered = read.offers.value();

    // Points into read.offers, which is const and lives to the end of the function.
    std::vector<const Offered*> taken;
    if (rows) {
        for (const int row : *rows) {
            // The settings follow the order of the rows asked for, not that of the source.
            const int field = kShownIndexOfRow[std::size_t(row)];
            const auto found = std::find_if(offered.begin(), offered.end(),
                                            [&](const Offered& o) { return o.field == field; });
            if (found == offered.end())
                return failure(QStringLiteral("в нём нет поля «%1»").arg(RecordName(field)));
            taken.push_back(&*found);
        }
    } else if (read.preset) {
        for (const Offered& o : offered)
            taken.push_back(&o);
    } else {
        return R::Failure(QStringLiteral("--set-from из файла берёт только поля, названные в --fields "
                                         "(например, --fields conditions)"));
    }

    std::vector<FieldSetting> settings;
    for (const Offered* o : taken) {
        // Only fields taken are checked, so one the source cannot show does no harm unless it is
        // wanted.
        if (!o->note.isEmpty())
            return failure(QStringLiteral("поле «%1» не показывается: %2").arg(RecordName(o->field), o->note));
        const Result<FieldValue> value = ReadScriptValue(o->field, o->text);
        if (!value)
            return failure(value.error());
        settings.push_back({o->field, value.value()});
    }
    return R::Success(std::move(settings));
}

std::vector<FieldSetting> Overridden(std::vector<FieldSetting> settings, const std::vector<FieldSetting>& overriding)
{
    // Settings A=1, B=2 with B=5, C=7 over them give A=1, B=5, C=7. If a field comes twice in
    // `overriding`, the later value wins.
    for (const FieldSetting& setting : overriding) {
        const auto same = std::find_if(settings.begin(), settings.end(),
                                       [&](const FieldSetting& s) { return s.field == setting.field; });
        if (same != settings.end())
            *same = setting;
        else
            settings.push_back(setting);
    }
    return settings;
}

QByteArray ReadStandardInput()
{
    QFile input;
    // On failure the empty text goes to FromJson, which refuses it as JSON.
    if (!input.open(stdin, QIODevice::ReadOnly))
        return {};
    return input.readAll();
}

}  // namespace korvane
