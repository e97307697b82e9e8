#pragma once

#include "fields/ShownFields.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QStyle;
class QStyleOptionComboBox;
class QTextLayout;

namespace korvane {

// What rows of empty, locked text fields and lists, and of date fields,
// look like with their labels, painted in one widget by the same style
// calls the widgets make: the first frame shows them without building them
// (a text field alone costs some 140,000 instructions to make). The window
// puts the real rows in its place right after that frame.
class RowsPicture : public QWidget {
    Q_OBJECT
public:
    // A label's one line, laid out as QPainter::drawText lays out a label's
    // text: the layout that measures it draws it, so it is shaped once.
    struct LaidOutLabel {
        std::shared_ptr<QTextLayout> layout;
        qreal height = 0;
        int width = 0;  // what QFontMetrics::boundingRect gives a QLabel
    };
    static LaidOutLabel LayOutLabel(const QString& text, const QFont& font, QPaintDevice* device);

    struct Row {
        LaidOutLabel label;
        QRect labelRect;
        ControlKind kind = ControlKind::Text;
        QRect controlRect;
        QString shown;  // a date field's text
    };

    // Whether, in `style`, a picture paints what the widgets would: they
    // would take the window's own font and palette.
    static bool PaintsAsTheWidgets(const QStyle* style);

    // Covers `panel`; `rows` in the order the real ones would be made.
    RowsPicture(QWidget* panel, std::vector<Row> rows);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintLabel(QPainter& painter, const Row& row) const;
    // A control without its text: a date's box is all but its text.
    void PaintControl(QPainter& painter, const Row& row) const;
    void PaintText(QPainter& painter, const Row& row) const;
    void PaintList(QPainter& painter, const Row& row) const;
    QStyleOptionComboBox DateBoxOption(const Row& row) const;
    void PaintDateBox(QPainter& painter, const Row& row) const;
    void PaintDateText(QPainter& painter, const Row& row) const;

    std::vector<Row> m_rows;
};

}  // namespace korvane
