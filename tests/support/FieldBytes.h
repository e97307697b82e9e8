#pragma once

// A field's place in the record by its name, and the bytes a test writes
// there to make a header the program must take or refuse.

#include "header/HeaderLayout.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace testfiles {

inline const korvane::layout::Field& FieldNamed(const QString& name)
{
    return korvane::layout::kFields[korvane::layout::IndexOf(name.toStdString())];
}

inline QByteArray Int32Bytes(std::int32_t value)
{
    return QByteArray(reinterpret_cast<const char*>(&value), 4);  // the test hosts are little-endian
}

inline QByteArray RealBytes(double value)
{
    return QByteArray(reinterpret_cast<const char*>(&value), 8);
}

}  // namespace testfiles
