#pragma once

class QCoreApplication;

namespace korvane {

// Puts Qt's own texts (dialog buttons, the file dialog) into Russian,
// whatever the system's language, from Qt's translations where they are
// installed; the message box's buttons read Russian even where they are not.
void InstallRussianTexts(QCoreApplication& app);

}  // namespace korvane
