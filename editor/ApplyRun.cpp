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

std::vector<FileOutcome> ApplyOffThread(QWidget* window, const std::vector<ChosenFile>& files,
                                        const HeaderBytes& values, const HeaderMask& mask, Progress& progress)
{
    std::vector<FileOutcome> outcomes(files.size(), FileOutcome{FileOutcome::Cancelled, {}, {}});
    const InputBlocker blocker(window);
    // A thread of its own each time: it starts with the rights the calling
    // thread has then.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (progress.Cancelled())
                break;
            outcomes[i] = ApplyToHistoryFile(files[i].name, {values, mask, {}}, Writing::Write, files[i].seen);
            progress.Done(int(i + 1));
        }
    }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    return outcomes;
}

}  // namespace korvane
