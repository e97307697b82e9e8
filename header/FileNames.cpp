#include "header/FileNames.h"

#include <QFile>

#include <algorithm>
#include <cstdint>

namespace korvane {

bool NameEncodes(const QString& path, const QByteArray& encoded)
{
    // A NUL would end the name early for the system.
    if (path.contains(QChar(0)))
        return false;
    // ASCII survives any file-name encoding, and checking saves a read a
    // fifth of its time; the rest must come back as it went.
    for (const QChar c : path) {
        if (c.unicode() >= 0x80)
            return QFile::decodeName(encoded) == path;
    }
    return true;
}

namespace {

// The length of the UTF-8 sequence at `at`, or 0 when it is not one
// (overlong forms, surrogates and values past U+10FFFF included).
int Utf8Length(const QByteArray& bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return i < bytes.size() ? std::uint8_t(bytes[i]) : 0u; };
    const unsigned lead = byte(at);
    int length;
    unsigned low = 0x80, high = 0xBF;  // the second byte's range
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (int i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    }
    return length;
}

}  // namespace

// Hot: the program's arguments pass through here on the window's start;
// GCC gathers hot functions in one stretch of the binary, so the start maps
// a few of its pages rather than all of them.
[[gnu::hot]] QString FileNameFromBytes(const QByteArray& bytes)
{
    // ASCII is itself in every encoding of names.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return std::uint8_t(c) < 0x80 && c != 0; }))
        return QString::fromLatin1(bytes);
    const QString decoded = QFile::decodeName(bytes);
    if (QFile::encodeName(decoded) == bytes)
        return decoded;
    QString name;
    for (qsizetype at = 0; at < bytes.size();) {
        const int length = Utf8Length(bytes, at);
        if (length == 0) {
            name += QChar(char16_t(0xDC00 | std::uint8_t(bytes[at])));
            ++at;
        } else {
            name += QString::fromUtf8(bytes.constData() + at, length);
            at += length;
        }
    }
    return name;
}

}  // namespace korvane
