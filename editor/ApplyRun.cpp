#include "editor/ApplyRun.h"

#include "editor/UserInput.h"
#include "fields/GroupRun.h"
#include "fields/HeaderChange.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QThread>
#include <QWidget>

#include <algorithm>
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

namespace {

// Runs `work` on a thread of its own, while the window's thread goes on
// drawing and the window takes no input. A thread of its own each time: it
// starts with the rights the calling thread has then.
void WorkOffThread(QWidget* window, const std::function<void()>& work)
{
    const InputBlocker blocker(window);
    std::unique_ptr<QThread> worker(QThread::create(work));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
}

}  // namespace

int RunOffThread(QWidget* window, int count, Progress& progress, const std::function<void(int)>& step)
{
    int done = 0;
    WorkOffThread(window, [&] {
        for (int i = 0; i < count; ++i) {
            if (progress.Cancelled())
                break;
            step(i);
            done = i + 1;
            progress.Done(done);
        }
    });
    return done;
}

std::vector<FileOutcome> ApplyOffThread(QWidget* window, const std::vector<ChosenFile>& files,
                                        const HeaderBytes& values, const HeaderMask& mask, WriteLog* log,
                                        Progress& progress)
{
    std::vector<FileOutcome> outcomes(files.size(), FileOutcome{FileOutcome::Cancelled, {}, {}});
    const HeaderChange change{values, mask, {}};
    const std::size_t count = files.size();
    // In groups, their journal entries recorded together, the next group
    // opened and read while one is written; still asked before each file
    // whether to stop, and told after each.
    WorkOffThread(window, [&] {
        bool stopped = false;
        outcomes = ApplyInGroups(files, change, Writing::Write, log, [&](std::size_t i) {
            if (i > 0)
                progress.Done(int(i));
            stopped = progress.Cancelled();
            return !stopped;
        });
        if (!stopped)
            progress.Done(int(count));
    });
    return outcomes;
}

}  // namespace korvane
