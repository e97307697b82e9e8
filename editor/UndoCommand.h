#pragma once

#include "editor/Prompts.h"

#include <QString>

class QWidget;

namespace korvane {

// «Отменить последнюю запись...»: the newest command of the journal not yet
// taken back gets its files' old headers back, after a confirmation that
// lists them, with a summary of what became of each. Whether `target` (the
// window's own file) got its old header back, so the window shows it anew.
bool TakeBackLastWrite(QWidget* window, Prompts& prompts, const QString& target);

}  // namespace korvane
