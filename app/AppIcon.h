#pragma once

#include <QIcon>

namespace korvane {

// The program's icon at every size drawn for the desktop, for its windows.
QIcon LoadAppIcon();

}  // namespace korvane
