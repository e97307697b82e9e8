#include "EmptyWindow.h"
#include "editor/MainWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QScrollBar>

using namespace korvane;

// Construction and first show of the editor window on the current platform
// (offscreen unless told otherwise), beside the least a main window with a
// menu bar costs on the same platform.
namespace {

// Shows the window and lets it lay out and paint, as a first show does.
void ShowFirstTime(QWidget& window)
{
    window.show();
    QApplication::processEvents();
}

void BM_MainWindow(benchmark::State& state)
{
    for (auto _ : state) {
        MainWindow window;
        ShowFirstTime(window);
    }
}
BENCHMARK(BM_MainWindow)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_EmptyMainWindowWithMenuBar(benchmark::State& state)
{
    for (auto _ : state) {
        QMainWindow window;
        MakeEmptyWindow(window);
        ShowFirstTime(window);
    }
}
BENCHMARK(BM_EmptyMainWindowWithMenuBar)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Mostly text fields, with lists and date fields among them as in the editor.
QWidget* PlainField(int row, QWidget* parent)
{
    if (row % 7 == 3)
        return new QComboBox(parent);
    if (row % 7 == 6)
        return new QDateTimeEdit(parent);
    return new QLineEdit(parent);
}

// The same number of plain widgets placed by hand, with no behaviour: what
// the toolkit itself asks for a window of this size and content.
void BM_PlainWidgetsLikeTheEditor(benchmark::State& state)
{
    for (auto _ : state) {
        QMainWindow window;
        MakeEmptyWindow(window);  // its client area replaced by the fields
        auto* client = new QWidget(&window);
        window.setCentralWidget(client);
        for (int panel = 0; panel < 2; ++panel) {
            auto* frame = new QGroupBox(client);
            frame->setGeometry(panel * 280, 0, 281, 529);
            for (int row = 0; row < 21; ++row) {
                const int y = 16 + 24 * row;
                (new QLabel(QStringLiteral("Метка %1").arg(row), frame))->setGeometry(8, y, 57, 17);
                PlainField(row, frame)->setGeometry(184, y, 89, 19);
            }
        }
        (new QScrollBar(Qt::Vertical, client))->setGeometry(560, 0, 17, 336);
        ShowFirstTime(window);
    }
}
BENCHMARK(BM_PlainWidgetsLikeTheEditor)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
