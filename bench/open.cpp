// Opening a file through the real file dialog, timed from the Return that
// accepts the dialog to the moment the X server has the new fields drawn in
// the window (its first damage after the fields' first paint), for a 384-byte
// and a 16 GiB sparse file taken in turns, each open showing another header
// than the one before. Runs under Xvfb (DISPLAY).
// Usage: korvane_open_bench [ROUNDS per file]

#include "DamageWatcher.h"
#include "Rounds.h"
#include "editor/MainWindow.h"
#include "editor/RussianTexts.h"
#include "header/HeaderFile.h"
#include "tests/support/SampleHeader.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace korvane;

namespace {

constexpr int kWarmUpRounds = 4;
constexpr int kDialogSettleMs = 150;  // the dialog lists its folder before Return
constexpr int kRoundMs = 400;

// One timed open: the accept, the dialog's end (its destructor done), the
// command done, the fields' first paint.
struct Open {
    double accepted = 0;
    double dialogGone = 0;
    double shown = 0;  // the values are in the controls
    double painted = 0;
};

class OpenBench : public QObject {
public:
    OpenBench(MainWindow& window, std::vector<QString> files, int rounds)
        : m_window(window), m_files(std::move(files)), m_rounds(rounds), m_watcher(window.winId())
    {
        qApp->installEventFilter(this);
        // The symbol differs between consecutive files, so every open repaints it.
        m_field = window.findChild<QWidget*>(QStringLiteral("txtMSymbol"));
        m_field->installEventFilter(this);
        m_drawn.resize(m_files.size());
        m_gone.resize(m_files.size());
        m_painted.resize(m_files.size());
        m_shown.resize(m_files.size());
    }

    void Start() { QTimer::singleShot(kRoundMs, this, [this] { NextRound(); }); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<QFileDialog*>(watched))
                QTimer::singleShot(kDialogSettleMs, dialog, [this, dialog] { Accept(dialog); });
        } else if (watched == m_field && event->type() == QEvent::Paint && m_open.accepted != 0
                   && m_open.painted == 0) {
            m_open.painted = NowMs();
        }
        return false;
    }

private:
    void NextRound()
    {
        if (m_round > 0)
            Record();
        if (m_round == kWarmUpRounds + m_rounds * int(m_files.size())) {
            Print();
            qApp->quit();
            return;
        }
        m_open = {};
        ++m_round;
        m_window.Open();  // returns once the file is read and shown
        m_open.shown = NowMs();
        QTimer::singleShot(kRoundMs, this, [this] { NextRound(); });
    }

    QString FileOfRound(int round) const { return m_files[size_t(round) % m_files.size()]; }

    void Accept(QFileDialog* dialog)
    {
        // Typed into the file name field as a user would, then Return.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->setText(FileOfRound(m_round - 1));
        connect(dialog, &QObject::destroyed, this, [this] { m_open.dialogGone = NowMs(); });
        m_open.accepted = NowMs();
        QTest::keyClick(name, Qt::Key_Return);
    }

    void Record()
    {
        const int round = m_round - 1;
        const double drawn = m_open.painted ? m_watcher.FirstAfter(m_open.painted) : 0;
        if (drawn == 0 || m_open.dialogGone == 0) {
            std::fprintf(stderr, "round %d: no drawing seen\n", round);
            ++m_failed;
            return;
        }
        if (round < kWarmUpRounds)
            return;
        const size_t kind = size_t(round) % m_files.size();
        m_drawn[kind].push_back(drawn - m_open.accepted);
        m_gone[kind].push_back(m_open.dialogGone - m_open.accepted);
        m_painted[kind].push_back(m_open.painted - m_open.accepted);
        m_shown[kind].push_back(m_open.shown - m_open.accepted);
    }

    void Print() const
    {
        // Files alternate small, big, small, big; each header differs from the one before.
        const char* names[] = {"384-byte file", "16 GiB sparse file"};
        std::printf("\nOpen, medians of %d rounds per file (%d failed)\n\n", m_rounds * int(m_files.size()) / 2,
                    m_failed);
        std::printf("| From the dialog's Return to | %s | %s |\n|---|---:|---:|\n", names[0], names[1]);
        auto row = [](const char* what, const std::vector<std::vector<double>>& series) {
            std::vector<double> byName[2];
            for (size_t kind = 0; kind < series.size(); ++kind)
                byName[kind % 2].insert(byName[kind % 2].end(), series[kind].begin(), series[kind].end());
            std::printf("| %s | %.2f ms | %.2f ms |\n", what, Median(byName[0]), Median(byName[1]));
        };
        row("the dialog destroyed", m_gone);
        row("the values in the fields (the command done)", m_shown);
        row("the fields painted", m_painted);
        row("**the fields drawn** (X damage)", m_drawn);
    }

    MainWindow& m_window;
    std::vector<QString> m_files;
    int m_rounds;
    DamageWatcher m_watcher;
    QWidget* m_field = nullptr;
    int m_round = 0;
    int m_failed = 0;
    Open m_open;
    std::vector<std::vector<double>> m_drawn, m_gone, m_shown, m_painted;
};

void MakeFile(const QString& path, const HistoryHeader& header, qint64 size)
{
    QFile file(path);
    if (!WriteHeaderFile(path, header) || !file.resize(size)) {
        std::fprintf(stderr, "Cannot make %s\n", qPrintable(path));
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    qputenv("QT_QPA_PLATFORM", "xcb");
    // On the disk like a user's home, so the dialog's history costs what it
    // costs there, and the user's own history stays untouched.
    QTemporaryDir dir(QDir::current().filePath(QStringLiteral("open-bench-XXXXXX")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));

    QApplication app(argc, argv);
    InstallRussianTexts(app);

    // Three headers over six files, sizes taking turns: every open shows
    // another symbol and bar count than the one before it, as a user's does,
    // and each size is timed with each header.
    HistoryHeader a = sample::EurUsdHour();
    HistoryHeader b = a;
    sample::SetText(b.Symbol, "GBPUSD");
    b.Bars = 9001;
    HistoryHeader c = a;
    sample::SetText(c.Symbol, "USDJPY");
    c.Bars = 4242;
    const qint64 big = qint64(16) << 30;
    const struct {
        const char* name;
        const HistoryHeader& header;
        qint64 size;
    } made[] = {{"a.hst", a, HistoryHeader::kSize}, {"b-16GiB.hst", b, big}, {"c.hst", c, HistoryHeader::kSize},
                {"a-16GiB.hst", a, big},          {"b.hst", b, HistoryHeader::kSize}, {"c-16GiB.hst", c, big}};
    std::vector<QString> files;
    for (const auto& file : made) {
        files.push_back(dir.filePath(QLatin1String(file.name)));
        MakeFile(files.back(), file.header, file.size);
    }

    MainWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    OpenBench bench(window, files, std::max(1, rounds / 3));  // `rounds` per size
    bench.Start();
    return app.exec();
}
