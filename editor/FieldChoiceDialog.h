#pragma once

#include "editor/Prompts.h"

#include <QDialog>

#include <vector>

class QTreeWidget;

namespace korvane {

// «Какие поля применить»: every shown field with its value, a box each, the
// edited ones checked at first and in bold.
class FieldChoiceDialog : public QDialog {
    Q_OBJECT
public:
    FieldChoiceDialog(const std::vector<FieldChoice>& fields, QWidget* parent);

    // The positions of the checked fields, in order.
    std::vector<int> Checked() const;

private:
    // Adds the rows where `which` holds to those checked.
    void CheckWhere(bool FieldChoice::*which);

    QTreeWidget* m_list;
    std::vector<FieldChoice> m_fields;
};

}  // namespace korvane
