/*
 * Offers the given fields with a box each and tells which are checked. Row i of the list and entry
 * i of `m_fields` are the same field; CheckWhere depends on that, so rows must not be sorted,
 * added or removed apart from it. Two of the buttons only add checks and the third clears them
 * all, so to get the conditions alone the user clears first and then checks them.
 */
#include "editor/FieldChoiceDialog.h"

#include "editor/CheckList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvane {

FieldChoiceDialog::FieldChoiceDialog(const std::vector<FieldChoice>& fields, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgFields"));
    setWindowTitle(QStringLiteral("Какие поля применить"));

    auto* intro = new QLabel(QStringLiteral("Отмеченные поля будут записаны в файлы, которые вы выберете дальше."
                                            " Изменённые поля выделены и отмечены."),
                             this);
    intro->setObjectName(QStringLiteral("lblFields"));
    intro->setWordWrap(true);

    m_list = MakeCheckList(this, "lstFields", {QStringLiteral("Поле"), QStringLiteral("Значение")});
    for (const FieldChoice& field : fields) {
        // Each row here gets a box, which is why CheckWhere can set a state without testing the
        // row's flags.
        QTreeWidgetItem* row = AddCheckRow(m_list, {field.label, field.value}, true, field.edited);
        if (field.edited) {
            // Starts from the list's own font, so only the weight differs from the other rows.
            QFont bold = m_list->font();
            bold.setBold(true);
            row->setFont(0, bold);
            row->setFont(1, bold);
        }
    }
    m_fields = fields;
    // Comes after the bold faces are set, since bold text is wider and the columns are measured
    // from their contents. The room asked for is 24 rows, however many fields there are.
    FitCheckList(m_list, 24);
    intro->setBuddy(m_list);

    QPushButton* checkEdited = MakeListButton(this, "btnCheckEdited", QStringLiteral("&Отметить изменённые"));
    QPushButton* checkConditions = MakeListButton(this, "btnCheckConditions", QStringLiteral("Отметить &условия"));
    checkConditions->setToolTip(QStringLiteral("Условия торговли, которые задаёт брокер: спрэд, стопы, свопы,"
                                               " комиссия, маржа, плечо, лоты"));
    QPushButton* uncheckAll = MakeListButton(this, "btnUncheckAll", QStringLiteral("&Снять все"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_list, 1);
    layout->addLayout(ListButtonRow(this, {checkEdited, checkConditions, uncheckAll}, QStringLiteral("ОК"),
                                    QStringLiteral("Отмена")));

    // Both buttons share one helper; the pointer to member says which flag of FieldChoice it
    // tests.
    connect(checkEdited, &QPushButton::clicked, this, [this] { CheckWhere(&FieldChoice::edited); });
    connect(checkConditions, &QPushButton::clicked, this, [this] { CheckWhere(&FieldChoice::condition); });
    connect(uncheckAll, &QPushButton::clicked, this, [this] { SetAllChecked(m_list, false); });

    // Space at once toggles the first row; Return is OK.
    m_list->setFocus();
    // An empty list has no first item to make current.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
}

std::vector<int> FieldChoiceDialog::Checked() const
{
    return CheckedRows(m_list);
}

// Rows where the flag is false are left as they are, not cleared. With row 2 edited and rows 2 and
// 5 conditions, pressing both buttons in either order leaves 2 and 5 checked, along with those
// checked by hand.
void FieldChoiceDialog::CheckWhere(bool FieldChoice::*which)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_fields[std::size_t(i)].*which)
            m_list->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

}  // namespace korvane
