#include "editor/ApplyRun.h"

#include "editor/UserInput.h"
#include "fields/HeaderChange.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QThread>
#include <QWidget>

#include <memory>

namespace korvane {

namespace {

// Swallows the user's input to one window (its menus and shortcuts too) and
// keeps it open, for as long as it lives.
class InputBlocker : public QObject {
public:
    explicit InputBlocker(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }
    ~InputBlocker() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!m_window || !widget || widget->window() != m_window)
            return false;
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::Close:
            // Accepted, a shortcut override keeps the key from the window's
            // shortcuts; ignored, a close leaves the window open.
            event->setAccepted(event->type() == QEvent::ShortcutOverride);
            return true;
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::Drop:
            return true;
        default:
            return IsUserInput(event->type());
        }
    }

private:
    QWidget* m_window;
};

}  // namespace

int RunOffThread(QWidget* window, int count, Progress& progress, const std::function<void(int)>& step)
{
    int done = 0;
    const InputBlocker blocker(window);
    // A thread of its own each time: it starts with the rights the calling
    // thread has then.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        for (int i = 0; i < count; ++i) {
            if (progress.Cancelled())
                break;
            step(i);
            done = i + 1;
            progress.Done(done);
        }
    }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    return done;
}

std::vector<FileOutcome> ApplyOffThread(QWidget* window, const std::vector<ChosenFile>& files,
                                        const HeaderBytes& values, const HeaderMask& mask, WriteLog* log,
                                        Progress& progress)
{
    std::vector<FileOutcome> outcomes(files.size(), FileOutcome{FileOutcome::Cancelled, {}, {}});
    RunOffThread(window, int(files.size()), progress, [&](int i) {
        const ChosenFile& file = files[std::size_t(i)];
        outcomes[std::size_t(i)] = ApplyToHistoryFile(file.name, {values, mask, {}}, Writing::Write, file.seen, log);
    });
    return outcomes;
}

}  // namespace korvane
