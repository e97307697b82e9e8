#pragma once

#include <QStringList>

#include <vector>

class QDialog;
class QHBoxLayout;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace korvane {

// A list of rows with a check box each, in columns, as both field dialogs
// show them: no tree, whole rows selected, Space toggles the current row's
// box, and Return left to the dialog's default button.
QTreeWidget* MakeCheckList(QWidget* parent, const char* name, const QStringList& headers);

// A row of `texts`; `checkable` rows start with their box as `checked`, the
// others have no box and are drawn disabled.
QTreeWidgetItem* AddCheckRow(QTreeWidget* list, const QStringList& texts, bool checkable, bool checked);

// Checks or clears the box of every row that has one.
void SetAllChecked(QTreeWidget* list, bool checked);

// The positions of the checked rows, top to bottom.
std::vector<int> CheckedRows(const QTreeWidget* list);

// Sizes the columns to their texts and asks for room for `rows` rows.
void FitCheckList(QTreeWidget* list, int rows);

// A button beside the list that acts on its boxes; Return never presses it.
QPushButton* MakeListButton(QWidget* parent, const char* name, const QString& text);

// The row under the list: the list's own buttons, then OK and Cancel with
// these texts (OK the default), which accept and reject `dialog`.
QHBoxLayout* ListButtonRow(QDialog* dialog, const std::vector<QPushButton*>& listButtons, const QString& ok,
                           const QString& cancel);

}  // namespace korvane
