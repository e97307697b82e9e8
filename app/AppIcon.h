#pragma once

#include <QIcon>

class QWidget;

namespace korvane {

// The program's icon at every size drawn for the desktop, for its windows.
QIcon LoadAppIcon();

// Shows the main window with the program's icon, and gives the icon to the
// dialogs and boxes to come.
void ShowWithAppIcon(QWidget& window);

}  // namespace korvane
