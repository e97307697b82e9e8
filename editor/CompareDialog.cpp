/*
 * Shows the differences it is given as a list with boxes and tells which rows are checked. The
 * constructor builds everything, and rows go in as they come, so the positions from Checked are
 * indexes into the `rows` passed in. Boxes start cleared, so accepting at once takes nothing.
 * Checked reads the boxes as they stand, whether the dialog was accepted or closed, so the caller
 * has to look at the dialog's result as well.
 */
#include "editor/CompareDialog.h"

#include "editor/CheckList.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane {

CompareDialog::CompareDialog(const QString& file, const std::vector<ComparedRow>& rows, const QString& note,
                             QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgCompare"));
    setWindowTitle(QStringLiteral("Сравнение с файлом"));

    auto* intro = new QLabel(QStringLiteral("Поля, в которых заголовок файла %1 отличается от окна. Отметьте те,"
                                            " значения которых взять из файла в окно.")
                                 .arg(QDir::toNativeSeparators(file)),
                             this);
    intro->setObjectName(QStringLiteral("lblCompare"));
    intro->setWordWrap(true);
    // The text holds a file path, which QLabel could otherwise take for rich text if it looked
    // like markup.
    intro->setTextFormat(Qt::PlainText);

    m_list = MakeCheckList(this, "lstDifferences",
                           {QStringLiteral("Поле"), QStringLiteral("В окне"), QStringLiteral("В файле")});
    bool untakeable = false;
    for (const ComparedRow& row : rows) {
        QTreeWidgetItem* item = AddCheckRow(m_list, {row.label, row.ours, row.theirs}, row.takeable, false);
        if (!row.takeable) {
            // Column 2 is the file's value, the one the tooltip speaks of.
            item->setToolTip(2, QStringLiteral("Окно не может показать это значение, его нельзя взять."));
            untakeable = true;
        }
    }
    // Room for at least 4 rows and at most 20: 2 differences get the height of 4, and 50 get that
    // of 20 and scroll.
    FitCheckList(m_list, std::clamp(int(rows.size()), 4, 20));
    intro->setBuddy(m_list);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_list, 1);
    QStringList notes;
    if (untakeable)
        notes << QStringLiteral("Значения серых строк окно не может показать: их нельзя взять.");
    if (!note.isEmpty())
        notes << note;
    // Both notes share one label, a line each; with neither there is no label and no gap in the
    // layout.
    if (!notes.isEmpty()) {
        auto* below = new QLabel(notes.join(QLatin1Char('\n')), this);
        below->setObjectName(QStringLiteral("lblCompareNote"));
        below->setWordWrap(true);
        below->setTextFormat(Qt::PlainText);
        layout->addWidget(below);
    }

    // Made after the list, so Tab goes from the list to these buttons and then to the closing
    // ones.
    QPushButton* checkAll = MakeListButton(this, "btnCheckAll", QStringLiteral("&Отметить все"));
    QPushButton* uncheckAll = MakeListButton(this, "btnUncheckAll", QStringLiteral("&Снять все"));
    layout->addLayout(
        ListButtonRow(this, {checkAll, uncheckAll}, QStringLiteral("Взять отмеченные"), QStringLiteral("Закрыть")));

    connect(checkAll, &QPushButton::clicked, this, [this] { SetAllChecked(m_list, true); });
    connect(uncheckAll, &QPushButton::clicked, this, [this] { SetAllChecked(m_list, false); });

    m_list->setFocus();
    // Space acts on the current row, and a grey row has no box to toggle, so the first enabled row
    // becomes current: row 2 if rows 0 and 1 are grey. If all are grey, none is picked here.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->flags() & Qt::ItemIsEnabled) {
            m_list->setCurrentItem(m_list->topLevelItem(i));
            break;
        }
}

std::vector<int> CompareDialog::Checked() const
{
    return CheckedRows(m_list);
}

}  // namespace korvane
