#pragma once

#include "editor/Prompts.h"

#include <QObject>

#include <atomic>

class QProgressDialog;
class QTimer;
class QWidget;

namespace korvane {

// A progress dialog modal to the window, shown once the work has taken half
// a second. The working thread only stores its counts; a timer on the
// window's thread shows them, so the dialog repaints while files are slow.
class QtProgress : public QObject, public Progress {
public:
    QtProgress(QWidget* window, const QString& text, int total);
    ~QtProgress() override;

    void Done(int count) override { m_done.store(count, std::memory_order_relaxed); }
    bool Cancelled() const override { return m_cancelled.load(std::memory_order_relaxed); }

private:
    void Show();

    QProgressDialog* m_dialog;
    QTimer* m_timer;
    std::atomic<int> m_done{0};
    std::atomic<bool> m_cancelled{false};
};

}  // namespace korvane
