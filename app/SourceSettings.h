#pragma once

#include "app/ScriptCommands.h"
#include "header/Result.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// `korvane --set-from SOURCE`: the values a reference file, its --show --json
// or a preset gives, read and checked before any file is opened.

namespace korvane {

// The settings SOURCE gives: from a history file or its --show --json, the
// fields `rows` names (rows of layout::kFields of shown fields; required);
// from a preset (a JSON object of name → value) exactly its fields, or
// those of them `rows` names. "-" reads a
// JSON text from `standardInput`. Every value passes --set's checks; the
// failure names the source and what is wrong.
Result<std::vector<FieldSetting>> SettingsFromSource(const QString& source, const std::optional<std::vector<int>>& rows,
                                                     const std::function<QByteArray()>& standardInput);

// The source's settings with each of `overriding` (--set) in place of the
// source's value for its field, or after them.
std::vector<FieldSetting> Overridden(std::vector<FieldSetting> settings, const std::vector<FieldSetting>& overriding);

// Reads standard input to its end.
QByteArray ReadStandardInput();

}  // namespace korvane
