#pragma once

#include "ScriptedPrompts.h"
#include "editor/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

// Runs `check` on the next modal box to open, then closes the box if the
// check did not.
inline void WhenModal(const std::function<void(QWidget*)>& check)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, check] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            poll->deleteLater();
            poll->stop();
            check(modal);
            // A failed check must not leave the box blocking the test.
            if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible())
                dialog->reject();
        }
    });
    poll->start(10);
}

// A user's steps through one of the field lists' dialogs: keys on the
// list ("space", "down", "return", "escape"), its buttons ("all", "none",
// "edited", "conditions") and the dialog's own ("ok", "cancel").
inline void TakeListSteps(QWidget* dialog, QTreeWidget* list, const QStringList& steps)
{
    static const QMap<QString, Qt::Key> keys{{"space", Qt::Key_Space},
                                              {"down", Qt::Key_Down},
                                              {"return", Qt::Key_Return},
                                              {"escape", Qt::Key_Escape}};
    static const QMap<QString, QString> buttons{{"all", "btnCheckAll"},
                                                {"none", "btnUncheckAll"},
                                                {"edited", "btnCheckEdited"},
                                                {"conditions", "btnCheckConditions"}};
    auto* box = dialog->findChild<QDialogButtonBox*>();
    for (const QString& step : steps) {
        if (keys.contains(step))
            QTest::keyClick(list, keys.value(step));
        else if (buttons.contains(step))
            dialog->findChild<QPushButton*>(buttons.value(step))->click();
        else if (step == QLatin1String("ok"))
            box->button(QDialogButtonBox::Ok)->click();
        else if (step == QLatin1String("cancel"))
            box->button(QDialogButtonBox::Cancel)->click();
        else
            QFAIL(qPrintable(QStringLiteral("no such step: ") + step));
    }
}

// A window with scripted prompts and a fresh temporary folder for each test
// function, and the steps a user takes through its menu. A test class
// derives from it after QObject, makes the window in init() and drops it in
// cleanup().
class WindowFixture {
protected:
    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedPrompts m_prompts;
    std::unique_ptr<korvane::MainWindow> m_window;

    void makeWindow()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_prompts = ScriptedPrompts();
        m_window = std::make_unique<korvane::MainWindow>(&m_prompts);
    }
    // Shown and active, for tests of focus and of what is in view.
    [[nodiscard]] bool showWindow()
    {
        m_window->show();
        m_window->activateWindow();
        return QTest::qWaitForWindowActive(m_window.get());
    }
    // Whether every scripted answer was asked for.
    bool scriptUsedUp() const
    {
        return m_prompts.files.empty() && m_prompts.answers.empty() && m_prompts.fileLists.empty()
               && m_prompts.fieldAnswers.empty() && m_prompts.filesToRead.empty() && m_prompts.takes.empty();
    }

    QString path(const QString& name) const { return m_dir->filePath(name); }
    template <typename T = QWidget>
    T* child(const char* name) const { return m_window->findChild<T*>(QLatin1String(name)); }
    QAction* action(const char* name) const { return child<QAction>(name); }

    // Open through the menu with `file` chosen in the dialog.
    void open(const QString& file)
    {
        m_prompts.files.push_back(file);
        action("mnuFOpen")->trigger();
    }
    // Save through the menu, the confirmation answered `yes`.
    void save(bool yes)
    {
        m_prompts.answers.push_back(yes);
        action("mnuFSave")->trigger();
    }
};
