#pragma once

#include <QIcon>
#include <QImage>
#include <QList>

// The program's icon at every size drawn for the desktop, for its windows.
QIcon LoadAppIcon();

// The same in two steps: decoding the pictures, which may run on any thread
// (the start-up does it beside the window's construction), and making the
// icon of them, on the GUI thread.
QList<QImage> DecodeAppIconImages();
QIcon AppIconOf(const QList<QImage>& images);
