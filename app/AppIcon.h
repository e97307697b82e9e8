#pragma once

#include <QIcon>

// The program's icon at every size drawn for the desktop, for its windows.
QIcon LoadAppIcon();
