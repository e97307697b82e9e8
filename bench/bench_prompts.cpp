#include "editor/ApplyCommand.h"
#include "editor/QtPrompts.h"
#include "fields/FillCollect.h"
#include "header/HeaderCodec.h"
#include "header/Journal.h"
#include "tests/support/SampleHeader.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMainWindow>
#include <QMessageBox>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

using namespace korvane;

// The apply's confirmation and summary with the details of N files: from
// the call to the box's first paint, which is when the user sees it. The
// box is then answered at once; only the time to the paint counts.
namespace {

// Paths as a tester's folder gives them, and two fields changed.
QString ConfirmationDetails(int files)
{
    QStringList lines{QStringLiteral("Спрэд: 35"), QStringLiteral("Комиссия: 7"), QString()};
    for (int i = 0; i < files; ++i)
        lines << QStringLiteral("/home/trader/Tester/history/EURUSD%1.hst").arg(i);
    return lines.join(QLatin1Char('\n'));
}

QString SummaryDetails(int files)
{
    QStringList lines;
    for (int i = 0; i < files; ++i)
        lines << QStringLiteral("/home/trader/Tester/history/EURUSD%1.hst: записан").arg(i);
    return lines.join(QLatin1Char('\n'));
}

// Notes when the first message box is painted and then answers it.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QElapsedTimer& clock) : m_clock(clock) { qApp->installEventFilter(this); }
    ~FirstPaint() override { qApp->removeEventFilter(this); }

    qint64 nanoseconds = -1;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box && event->type() == QEvent::Paint && nanoseconds < 0) {
            static_cast<QObject*>(box)->event(event);  // painted first, then timed
            nanoseconds = m_clock.nsecsElapsed();
            QTimer::singleShot(0, box, [box] { box->done(0); });
            return true;
        }
        return false;
    }

private:
    QElapsedTimer& m_clock;
};

template <typename Show>
void TimeToFirstPaint(benchmark::State& state, Show show)
{
    QMainWindow window;
    window.resize(640, 480);
    window.show();
    QApplication::processEvents();
    QtPrompts prompts(&window);
    for (auto _ : state) {
        QElapsedTimer clock;
        FirstPaint painted(clock);
        clock.start();
        show(prompts);
        if (painted.nanoseconds < 0)
            return state.SkipWithError("the box was never painted");
        state.SetIterationTime(double(painted.nanoseconds) / 1e9);
    }
}

void BM_ConfirmationBox(benchmark::State& state)
{
    const QString details = ConfirmationDetails(int(state.range(0)));
    const QString text = QStringLiteral("Изменённые поля (2) будут записаны в выбранные файлы (%1). Продолжить?")
                             .arg(state.range(0));
    TimeToFirstPaint(state, [&](QtPrompts& prompts) { prompts.Confirm(text, details); });
}
BENCHMARK(BM_ConfirmationBox)->Arg(0)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SummaryBox(benchmark::State& state)
{
    const QString details = SummaryDetails(int(state.range(0)));
    const QString text = QStringLiteral("Записано: %1, уже содержали эти значения: 0, не записано: 0.")
                             .arg(state.range(0));
    TimeToFirstPaint(state, [&](QtPrompts& prompts) {
        prompts.Report(Prompts::Icon::Information, text, details);
    });
}
BENCHMARK(BM_SummaryBox)->Arg(0)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The whole command on 10,000 files on tmpfs: from the file dialog's
// answer to the confirmation painted (the names told apart, the question
// and its details made, the box), and from the last file's write to the
// summary painted (the outcomes gathered, the progress dialog gone, the
// box). The writes themselves are the apply benchmarks' business.
struct ManyFiles {
    QTemporaryDir dir{QStringLiteral("/dev/shm/korvane-bench-XXXXXX")};
    QStringList names;

    explicit ManyFiles(int count)
    {
        const HeaderBytes head = EncodeHeader(sample::EurUsdHour());
        for (int i = 0; i < count && dir.isValid(); ++i) {
            names << dir.filePath(QStringLiteral("EURUSD%1.hst").arg(i));
            const int fd = ::open(QFile::encodeName(names.back()).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || ::write(fd, head.data(), head.size()) != ssize_t(head.size())) {
                std::perror("a file for the benchmark");
                std::exit(1);
            }
            ::close(fd);
        }
    }
};

using Clock = std::chrono::steady_clock;

// Counts the time from the names chosen to the confirmation's paint, and
// from the last file done to the summary's paint; the boxes are the real ones.
class TimedPrompts : public Prompts {
public:
    TimedPrompts(QWidget* window, const QStringList& files) : m_real(window), m_files(files) {}

    double toConfirmation = -1;
    double toSummary = -1;

    std::optional<QString> ChooseFile(bool) override { return std::nullopt; }
    std::optional<QString> ChooseFileToRead(const QString&, const QString&) override { return std::nullopt; }
    // The edited fields, as the list offers them.
    std::optional<std::vector<int>> ChooseFields(const std::vector<FieldChoice>& fields) override
    {
        std::vector<int> edited;
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].edited)
                edited.push_back(int(i));
        return edited;
    }
    std::vector<int> ChooseValuesToTake(const QString&, const std::vector<ComparedRow>&, const QString&) override
    {
        return {};
    }
    QStringList ChooseFiles(const QString&, const QString&) override
    {
        m_chosen = Clock::now();
        return m_files;
    }
    bool Confirm(const QString& text, const QString& details) override
    {
        toConfirmation = Painted(m_chosen, [&] { m_real.Confirm(text, details); });
        return true;
    }
    void Inform(const QString&, const QString&) override {}
    void Report(Icon icon, const QString& text, const QString& details) override
    {
        toSummary = Painted(m_last.load(), [&] { m_real.Report(icon, text, details); });
    }
    std::unique_ptr<Progress> ShowProgress(const QString& text, int total) override
    {
        class LastDone : public Progress {
        public:
            LastDone(std::unique_ptr<Progress> shown, int total, std::atomic<Clock::time_point>& last)
                : m_shown(std::move(shown)), m_total(total), m_last(last) {}
            void Done(int count) override
            {
                m_shown->Done(count);
                if (count == m_total)
                    m_last.store(Clock::now());
            }
            bool Cancelled() const override { return m_shown->Cancelled(); }

        private:
            std::unique_ptr<Progress> m_shown;
            int m_total;
            std::atomic<Clock::time_point>& m_last;
        };
        return std::make_unique<LastDone>(m_real.ShowProgress(text, total), total, m_last);
    }

private:
    // Seconds from `since` to the first paint of the box that `show` opens.
    template <typename Show>
    static double Painted(Clock::time_point since, Show show)
    {
        QElapsedTimer clock;
        FirstPaint painted(clock);
        clock.start();
        const Clock::time_point started = Clock::now();
        show();
        if (painted.nanoseconds < 0)
            return -1;
        return std::chrono::duration<double>(started - since).count() + double(painted.nanoseconds) / 1e9;
    }

    QtPrompts m_real;
    QStringList m_files;
    Clock::time_point m_chosen;
    std::atomic<Clock::time_point> m_last;
};

void BM_ApplyCommandBoxes(benchmark::State& state, bool summary)
{
    static const ManyFiles files(10000);
    QMainWindow window;
    window.resize(640, 480);
    window.show();
    QApplication::processEvents();
    const HistoryHeader header = sample::EurUsdHour();
    FieldValues values{};
    FillFields(header, values);
    int round = 0;
    for (auto _ : state) {
        values[std::size_t(IndexOfControl("txtMSpred"))] = QString::number(100 + round++ % 2);
        TimedPrompts prompts(&window, files.names);
        ApplyToChosenFiles(&window, prompts, &Journal::Begin, header, values, files.names.constFirst());
        const double seconds = summary ? prompts.toSummary : prompts.toConfirmation;
        if (seconds < 0)
            return state.SkipWithError("a box was never painted");
        state.SetIterationTime(seconds);
    }
}
BENCHMARK_CAPTURE(BM_ApplyCommandBoxes, confirmation_10000, false)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_ApplyCommandBoxes, summary_10000, true)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
