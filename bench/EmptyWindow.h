#pragma once

class QMainWindow;

// The least a main window like the editor's needs: its title, the same menu
// bar and an empty client area of the editor's size. The reference the
// window benchmarks measure the editor against.
void MakeEmptyWindow(QMainWindow& window);
