#pragma once

#include <QIcon>

class QWidget;

namespace korvane {

// The program's icon at every size drawn for the desktop, for its windows.
QIcon LoadAppIcon();

// Gives the program's icon to the main window and to the dialogs and boxes
// to come.
void GiveAppIcon(QWidget& window);

}  // namespace korvane
