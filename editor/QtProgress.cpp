/*
 * Carries a working thread's count to a dialog on the window's thread. Done stores the count, the
 * timer's Show copies the latest one into the dialog, and the cancel button sets the flag that
 * Cancelled returns.
 */
#include "editor/QtProgress.h"

#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

namespace korvane {

namespace {
constexpr int kShowAfterMs = 500;
constexpr int kRefreshMs = 50;  // twice as often as the dialog must repaint
}  // namespace

QtProgress::QtProgress(QWidget* window, const QString& text, int total)
    : m_dialog(new QProgressDialog(window)), m_timer(new QTimer(this))
{
    m_dialog->setObjectName(QStringLiteral("dlgApplyProgress"));
    m_dialog->setWindowTitle(QStringLiteral("Korvane"));
    m_dialog->setLabelText(text);
    auto* bar = new QProgressBar(m_dialog);
    bar->setFormat(QStringLiteral("%v из %m"));
    m_dialog->setBar(bar);
    m_dialog->setCancelButton(new QPushButton(QStringLiteral("Отмена"), m_dialog));
    m_dialog->setWindowModality(Qt::WindowModal);
    // Reaching `total` would otherwise reset and hide the dialog; it stays until this object is
    // destroyed.
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setMinimumDuration(kShowAfterMs);
    m_dialog->setMinimumWidth(m_dialog->fontMetrics().averageCharWidth() * 45);  // room for the bar
    m_dialog->setRange(0, total);
    m_dialog->setValue(0);
    connect(m_dialog, &QProgressDialog::canceled, this, [this] { m_cancelled.store(true); });
    connect(m_timer, &QTimer::timeout, this, &QtProgress::Show);
    m_timer->start(kRefreshMs);
}

QtProgress::~QtProgress()
{
    // The dialog's parent is the window, so it must be deleted here; the timer is this object's
    // own child.
    delete m_dialog;
}

void QtProgress::Show()
{
    // A cancelled dialog has hidden itself; a new value would show it again.
    if (Cancelled())
        return;
    const int done = m_done.load(std::memory_order_relaxed);
    // On a modal dialog setValue also processes pending events, so an unchanged count is skipped.
    if (done != m_dialog->value())
        m_dialog->setValue(done);
}

}  // namespace korvane
