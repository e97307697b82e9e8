#include "EmptyWindow.h"

#include <QApplication>
#include <QMainWindow>

// An empty main window with the editor's menu bar, built like the editor:
// what korvane_startup_bench sets the editor's start-up beside.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    MakeEmptyWindow(window);
    window.show();
    return app.exec();
}
