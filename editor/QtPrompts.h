#pragma once

#include "editor/Prompts.h"

#include <QPointer>

class QFileDialog;
class QWidget;

namespace korvane {

// The prompts as the user sees them: QFileDialog, QMessageBox and the
// field dialogs, modal to the window.
class QtPrompts : public Prompts {
public:
    explicit QtPrompts(QWidget* window) : m_window(window) {}

    std::optional<QString> ChooseFile(bool mayNotExist) override;
    QStringList ChooseFiles(const QString& title, const QString& folder) override;
    std::optional<QString> ChooseFileToRead(const QString& title, const QString& folder) override;
    // These two in QtFieldPrompts.cpp, with their dialogs.
    std::optional<std::vector<int>> ChooseFields(const std::vector<FieldChoice>& fields) override;
    std::vector<int> ChooseValuesToTake(const QString& file, const std::vector<ComparedRow>& rows,
                                        const QString& note) override;
    bool Confirm(const QString& text, const QString& details) override;
    void Inform(const QString& text, const QString& details) override;
    void Report(Icon icon, const QString& text, const QString& details) override;
    std::unique_ptr<Progress> ShowProgress(const QString& text, int total) override;

private:
    QStringList Choose(QFileDialog* dialog);

    QWidget* m_window;
    QPointer<QFileDialog> m_closedDialog;  // chosen from, kept until the window repaints
};

}  // namespace korvane
