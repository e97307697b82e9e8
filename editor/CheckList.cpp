/*
 * Builds the check-box lists the field dialogs show, on a flat QTreeWidget, and reads the choice
 * back from them. A dialog makes the list, adds its rows and only then fits it, since the fitting
 * measures what the rows hold. No state is kept here: the boxes live in the items, and a row has
 * one only if its ItemIsUserCheckable flag is set, which AddCheckRow decides and SetAllChecked and
 * CheckedRows test.
 */
#include "editor/CheckList.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

namespace korvane {

QTreeWidget* MakeCheckList(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setColumnCount(int(headers.size()));
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setAlternatingRowColors(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->header()->setSectionsMovable(false);
    // The last column takes up whatever width the others leave.
    list->header()->setStretchLastSection(true);
    return list;
}

QTreeWidgetItem* AddCheckRow(QTreeWidget* list, const QStringList& texts, bool checkable, bool checked)
{
    auto* item = new QTreeWidgetItem(list, texts);
    if (checkable) {
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // Qt draws a box only once a check state is set, so this line is needed even for a row
        // that starts cleared.
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    } else {
        // A new item is user-checkable by default. Replacing all its flags takes the row out of
        // SetAllChecked and CheckedRows, and the missing ItemIsEnabled greys it and keeps it from
        // being selected.
        item->setFlags(Qt::ItemNeverHasChildren);
    }
    return item;
}

void SetAllChecked(QTreeWidget* list, bool checked)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        // Setting a state on a row without a box would make one appear there, so such rows are
        // passed over.
        if (item->flags() & Qt::ItemIsUserCheckable)
            item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    }
}

std::vector<int> CheckedRows(const QTreeWidget* list)
{
    std::vector<int> rows;
    // Rows without a box are counted too, so positions match the order of adding: with rows 0 and
    // 2 checked and row 1 greyed, the result is {0, 2}.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        if ((item->flags() & Qt::ItemIsUserCheckable) && item->checkState(0) == Qt::Checked)
            rows.push_back(i);
    }
    return rows;
}

void FitCheckList(QTreeWidget* list, int rows)
{
    int width = 0;
    for (int column = 0; column < list->columnCount(); ++column) {
        list->resizeColumnToContents(column);
        // A little room beyond the measure: Windows draws some texts a pixel
        // or two wider than it measures them.
        list->header()->resizeSection(column,
                                      list->header()->sectionSize(column) + list->fontMetrics().averageCharWidth());
        width += list->header()->sectionSize(column);
    }
    // An empty list has no row to measure, so the font's height stands in.
    const int rowHeight = list->topLevelItemCount() > 0 ? list->sizeHintForRow(0) : list->fontMetrics().height();
    list->setMinimumSize(std::min(width + 2 * list->frameWidth() + 24, 720),
                         list->header()->sizeHint().height() + rowHeight * rows + 2 * list->frameWidth());
}

QPushButton* MakeListButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // A push button in a dialog is auto-default unless told otherwise, and would take Return from
    // OK while focused.
    button->setAutoDefault(false);
    return button;
}

QHBoxLayout* ListButtonRow(QDialog* dialog, const std::vector<QPushButton*>& listButtons, const QString& ok,
                           const QString& cancel)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->setObjectName(QStringLiteral("buttons"));
    // Only the texts change; both buttons keep their accept and reject roles, which the signals
    // connected below depend on.
    buttons->button(QDialogButtonBox::Ok)->setText(ok);
    buttons->button(QDialogButtonBox::Cancel)->setText(cancel);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Made without a parent: the caller must add the row to a layout, which then owns it.
    auto* row = new QHBoxLayout;
    for (QPushButton* button : listButtons)
        row->addWidget(button);
    row->addStretch();
    row->addWidget(buttons);
    return row;
}

}  // namespace korvane
