/*
 * Runs each field dialog modally on the stack, so the caller waits until it closes and gets back
 * the checked positions.
 */
#include "editor/QtPrompts.h"

#include "editor/CompareDialog.h"
#include "editor/FieldChoiceDialog.h"

namespace korvane {

// The dialogs are made when asked for, never with the window.

std::optional<std::vector<int>> QtPrompts::ChooseFields(const std::vector<FieldChoice>& fields)
{
    FieldChoiceDialog dialog(fields, m_window);
    // Nothing means cancelled; accepting with no field checked gives an empty vector instead.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Checked();
}

std::vector<int> QtPrompts::ChooseValuesToTake(const QString& file, const std::vector<ComparedRow>& rows,
                                               const QString& note)
{
    CompareDialog dialog(file, rows, note, m_window);
    // Unlike ChooseFields, cancelling looks the same as checking nothing.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.Checked();
}

}  // namespace korvane
