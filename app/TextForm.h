#pragma once

#include "header/HistoryHeader.h"

#include <QString>

// How the text form of --show and --set writes texts and file names: one
// line each, whatever they hold, and nothing a terminal would act on.

namespace korvane {

// `text` with every control character but the tab (a line break, an
// escape sequence's ESC, C1's CSI) as \xNN for each of its UTF-8 bytes, a
// backslash as \\, and a lone surrogate (FileNameFromBytes' mark of a byte
// that was not UTF-8) as \xNN of that byte: \xNN always stands for a byte,
// and a literal "\x0a" stays apart from a real line break.
QString OnOneLine(const QString& text);

// A file's name as the text form prints it: the platform's separators
// (on Windows the backslash is one, never escaped), then OnOneLine's escapes.
QString NameOnOneLine(const QString& path);

// A field's value on a line of its own (--set --dry-run, --diff): texts
// quoted, since their spaces count, and on one line; a list's entry after
// its number.
QString FieldValueText(const HistoryHeader& header, int shownIndex);

}  // namespace korvane
