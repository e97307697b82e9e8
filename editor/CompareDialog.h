#pragma once

#include "editor/Prompts.h"

#include <QDialog>

#include <vector>

class QTreeWidget;

namespace korvane {

// «Сравнение с файлом»: the fields where a file's header differs from the
// window, with a box on each row whose value can be taken.
class CompareDialog : public QDialog {
    Q_OBJECT
public:
    CompareDialog(const QString& file, const std::vector<ComparedRow>& rows, const QString& note, QWidget* parent);

    // The positions of the checked rows, in order.
    std::vector<int> Checked() const;

private:
    QTreeWidget* m_list;
};

}  // namespace korvane
