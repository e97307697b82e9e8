/*
 * Drives a real MainWindow with synthetic keys, clicks, wheel turns and resizes, then compares
 * what its controls show, where they stand and how they paint with fixed expectations. Before a
 * test, init() builds and shows a new window and waits for the rows that may come after the first
 * frame; the tests then reach its controls by object name through child(). A global data column
 * runs the suite once for either way of building the rows, and tests that gain nothing from a
 * second pass skip one. Tests about the first frame build further windows themselves, since the
 * shared one is past that moment.
 */
#include "editor/FieldControls.h"
#include "editor/LockableComboBox.h"
#include "editor/MainWindow.h"
#include "editor/RowsPicture.h"
#include "editor/ScrollBarStyle.h"
#include "fields/ShownFields.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTest>

#include <memory>

using namespace korvane;

// The window before and after a load, its geometry under resizing and
// scrolling, and what its controls let the user do. Runs in a time zone
// with daylight saving (TZ in the registration), where a zone-aware date
// would shift.

namespace {

// Answers at once as a user who cancels would: no file, no fields, no consent. No modal dialog can
// therefore open from here and stop a test that has nobody to close it.
class NoPrompts : public Prompts {
public:
    std::optional<QString> ChooseFile(bool) override { return std::nullopt; }
    QStringList ChooseFiles(const QString&, const QString&) override { return {}; }
    std::optional<QString> ChooseFileToRead(const QString&, const QString&) override { return std::nullopt; }
    std::optional<std::vector<int>> ChooseFields(const std::vector<FieldChoice>&) override { return std::nullopt; }
    std::vector<int> ChooseValuesToTake(const QString&, const std::vector<ComparedRow>&, const QString&) override
    {
        return {};
    }
    bool Confirm(const QString&, const QString&) override { return false; }
    void Inform(const QString&, const QString&) override {}
    void Report(Icon, const QString&, const QString&) override {}
    // The null pointer means that no progress display exists at all, not that one was cancelled.
    std::unique_ptr<Progress> ShowProgress(const QString&, int) override { return nullptr; }
};

// Given in UTC like the limits checked beside it, so that the comparison doesn't depend on the
// time zone the tests run in.
const QDateTime kInitialDate(QDate(2005, 12, 20), QTime(0, 0), Qt::UTC);

// Turns the wheel over a widget by `angle`, in eighths of a degree: 120 is one notch away from the
// user, -120 one notch towards them, which scrolls down. The pixel delta stays empty, so only the
// angle counts.
void Wheel(QWidget* target, int angle)
{
    QWheelEvent event(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, angle),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers before it returns, so a caller can check the effect on its next line. A
    // wheel event that the target ignores goes on to its parents, and that is how a turn over a
    // field can reach the form.
    QApplication::sendEvent(target, &event);
}

// What a control shows, whatever its kind, for before/after comparisons.
QVariant ValueOf(QWidget* control)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    // A list is compared by its index, where -1 stands for nothing chosen, so going from empty to
    // the first entry counts as a change.
    if (auto* list = qobject_cast<QComboBox*>(control))
        return list->currentIndex();
    if (auto* date = qobject_cast<QDateTimeEdit*>(control))
        return date->dateTime();
    // Other widgets, such as a panel, give an invalid QVariant. Two of these compare equal, so an
    // "unchanged" check holds for them.
    return {};
}

}  // namespace

// Holds one window per test run. Qt Test calls init() and cleanup() around each data row, so rows
// don't inherit focus, scroll position, lock state or values from one another.
class WindowTest : public QObject {
    Q_OBJECT
    NoPrompts m_prompts;
    // Declared after m_prompts, whose address it is given, so that it is destroyed first even if
    // cleanup() has not run.
    std::unique_ptr<MainWindow> m_window;

    // Looks in m_window at any depth, by type as well as by name: a widget of the right name but
    // another type isn't found. The result is then null, and the warning names the control before
    // a caller trips over it. Windows local to a test need their own findChild.
    template <typename T = QWidget>
    T* child(const char* name) const
    {
        T* found = m_window->findChild<T*>(QLatin1String(name));
        if (!found)
            qWarning("no %s", name);
        return found;
    }
    QScrollBar* scroll() const { return child<QScrollBar>("VScroll"); }
    // The area below the menu bar. Panels and scroll bar are placed in its coordinates, so checks
    // for "in view" map to it and not to the window.
    QWidget* client() const { return m_window->centralWidget(); }
    // Sets the height left for the panels. The menu bar's height depends on style and font, so it
    // is added here and the tests can state exact client heights.
    void setClientHeight(int px)
    {
        m_window->resize(m_window->width(), m_window->menuBar()->height() + px);
    }

private slots:
    // Every test on the window built at once and on the one built as the
    // program starts it, the rows below the fold after the first frame.
    void initTestCase_data()
    {
        // A global column multiplies with a test's own rows: resize(), with five heights, runs ten
        // times.
        QTest::addColumn<bool>("visibleFirst");
        QTest::newRow("built at once") << false;
        QTest::newRow("visible rows first") << true;
    }
    // Leaves a window that is active and complete. The order matters: it has to be shown before it
    // can be activated, and without an active window no widget has the keyboard focus that many
    // tests rely on.
    void init()
    {
        QFETCH_GLOBAL(bool, visibleFirst);
        m_window = std::make_unique<MainWindow>(&m_prompts, nullptr,
                                                visibleFirst ? MainWindow::Rows::VisibleFirst : MainWindow::Rows::AllAtOnce);
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // This row is one that may be built only after the first frame. QTRY_VERIFY keeps the
        // event loop running until it is there; a plain check could come too early.
        QTRY_VERIFY(m_window->findChild<QWidget*>(QStringLiteral("txtMBestBar")));
    }
    // Destroys the window before the next init() makes another, so two shared windows never
    // compete for activation.
    void cleanup() { m_window.reset(); }

    // Built as the program starts it, the window paints the rows the first
    // frame shows without building them (in Fusion, whose pixels the
    // picture is checked against), takes no focus until they are there, and builds every row right after that frame,
    // each as the window built at once has it; the focus starts on the
    // first field.
    void rowsBelowTheFoldAfterTheFirstFrame()
    {
        QFETCH_GLOBAL(bool, visibleFirst);
        MainWindow window(&m_prompts, nullptr, visibleFirst ? MainWindow::Rows::VisibleFirst : MainWindow::Rows::AllAtOnce);
        // Looks in the local window and without a warning, since for part of this test a missing
        // row is the expected result.
        const auto row = [&](const char* name) { return window.findChild<QWidget*>(QLatin1String(name)); };
        // Pictures need both conditions. In a style they can't imitate, the visible rows are built
        // as widgets straight away even when the visible rows come first.
        const bool pictured = visibleFirst && RowsPicture::PaintsAsTheWidgets(QApplication::style());
        // Rows within the first frame: they are missing only while a picture stands in for them.
        for (const char* name : {"txtMVersion", "txtMMinLot", "Label13", "txtMMarginCurr", "dtFrom"})
            QVERIFY2(bool(row(name)) == !pictured, name);
        // Rows below the fold: they are missing whenever the visible rows come first, whatever the
        // style.
        for (const char* name : {"txtMMaxLot", "Label17", "txtMComiss", "cmbMComissRange", "cmbMProfit"})
            QVERIFY2(bool(row(name)) == !visibleFirst, name);
        QCOMPARE(window.findChildren<RowsPicture*>().size(), pictured ? 2 : 0);
        // While pictures stand in, nothing in the window may accept focus; otherwise the focus
        // could settle on some other widget before the first field exists.
        for (QWidget* widget : window.findChildren<QWidget*>())
            QVERIFY2(!pictured || widget->focusPolicy() == Qt::NoFocus, qPrintable(widget->objectName()));
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Retried, because the first field and its focus arrive through the event loop, after the
        // window has become active.
        QTRY_COMPARE(QApplication::focusWidget(), row("txtMVersion"));
        QTRY_VERIFY(row("cmbMProfit"));
        // Once the rows are there the pictures must be gone, or they would still lie among the
        // real widgets.
        QVERIFY(window.findChildren<RowsPicture*>().isEmpty());
        QCOMPARE(window.findChildren<QLabel*>().size(), 41);
        for (const char* name : {"Label1", "txtMVersion", "cmbMPeriod", "dtTo", "Label17", "txtMPending", "cmbMComissRange",
                                 "cmbMProfit"}) {
            QWidget* late = row(name);
            // row() reads the local window and child() reads m_window, which init() has already
            // let finish, so two separate windows are compared.
            QCOMPARE(late->geometry(), child(name)->geometry());
            QCOMPARE(late->focusPolicy(), child(name)->focusPolicy());
            QVERIFY2(late->isVisible(), name);
        }
        // Label17 lies below the fold and neither window has been scrolled, so this compares the
        // label's font as it is before it is first drawn.
        QCOMPARE(qobject_cast<QLabel*>(row("Label17"))->font().stretch(), child<QLabel>("Label17")->font().stretch());
        QCOMPARE(ValueOf(row("cmbMProfit")), QVariant(-1));
        QVERIFY(qobject_cast<QLineEdit*>(row("txtMPending"))->isReadOnly());
    }

    // What the pictures paint in the first frame is, pixel for pixel, what
    // the rows' widgets paint, in each panel down to the client area's
    // bottom (two windows in the same state, neither shown yet).
    void firstFramePaintsWhatTheRowsPaint()
    {
        QFETCH_GLOBAL(bool, visibleFirst);
        // The test builds one window of either kind itself, so a second pass would only repeat the
        // first.
        if (!visibleFirst)
            QSKIP("sets the two builds side by side");
        if (!RowsPicture::PaintsAsTheWidgets(QApplication::style()))
            QSKIP("the rows are built for the first frame in this style");
        MainWindow pictured(&m_prompts, nullptr, MainWindow::Rows::VisibleFirst);
        MainWindow built(&m_prompts, nullptr, MainWindow::Rows::AllAtOnce);
        // Checked first: without pictures the loop below would compare widgets with widgets and
        // prove nothing.
        QCOMPARE(pictured.findChildren<RowsPicture*>().size(), 2);
        for (const char* name : {"Frame1", "Frame2"}) {
            QWidget* picture = pictured.findChild<QWidget*>(QLatin1String(name));
            QWidget* real = built.findChild<QWidget*>(QLatin1String(name));
            // Limited to the client area's height instead of the panel's 529 pixels, since the
            // picture has to match only what the first frame can show.
            const QRect visible(0, 0, real->width(), built.centralWidget()->height());
            QCOMPARE(picture->geometry(), real->geometry());
            // grab() renders a widget that isn't on the screen, so both windows can stay unshown.
            // Comparing as images makes the check one of pixels.
            QCOMPARE(picture->grab(visible).toImage(), real->grab(visible).toImage());
        }
    }

    // The picture lays a label's text out and measures it as a QLabel's is
    // measured: the same width, so the same geometry.
    void labelLaidOutAsMeasured_data()
    {
        // The samples vary what could make two ways of measuring differ: the script, punctuation
        // and spaces, length, digits, and a single wide letter with no neighbours.
        QTest::addColumn<QString>("text");
        QTest::newRow("Cyrillic") << QStringLiteral("Версия");
        QTest::newRow("with a dot and a space") << QStringLiteral("Тип расчета своб. маржи");
        QTest::newRow("the longest label") << QStringLiteral("Закрытие отложенных в конце дня");
        QTest::newRow("Latin and digits") << QStringLiteral("Swap 3x, EURUSD60");
        QTest::newRow("one letter") << QStringLiteral("W");
    }
    void labelLaidOutAsMeasured()
    {
        QFETCH_GLOBAL(bool, visibleFirst);
        if (!visibleFirst)
            QSKIP("the picture's measure, once");
        QFETCH(QString, text);
        // Both sides use the client area's font, so a difference can come only from the way of
        // measuring. A picture's label of another width would jump when the real one replaces it.
        QCOMPARE(RowsPicture::LayOutLabel(text, client()->font(), client()).width,
                 LabelTextWidth(client()->fontMetrics(), text));
    }

    // What a screen reader calls each field: its label's text.
    void fieldsAreNamedByTheirLabels()
    {
        for (QLabel* label : m_window->findChildren<QLabel*>()) {
            // The buddy link is the starting point: a label without a buddy gives no interface and
            // fails on the next line under its own name.
            QAccessibleInterface* field = QAccessible::queryAccessibleInterface(label->buddy());
            QVERIFY2(field, qPrintable(label->objectName()));
            QCOMPARE(field->text(QAccessible::Name), label->text());
        }
    }

    // Values shown before the first frame reach every row, built then.
    void valuesBeforeTheFirstFrame()
    {
        QFETCH_GLOBAL(bool, visibleFirst);
        // This window is never shown, so no first frame can complete its rows. The calls below
        // have to bring them about themselves.
        MainWindow window(&m_prompts, nullptr, visibleFirst ? MainWindow::Rows::VisibleFirst : MainWindow::Rows::AllAtOnce);
        FieldValues values = InitialFieldValues();
        // One row from below the fold and one from the first frame, so that both kinds have to
        // carry a value that arrives early.
        values[std::size_t(IndexOfControl("txtMBestBar"))] = QStringLiteral("77");
        values[std::size_t(IndexOfControl("txtMVersion"))] = QStringLiteral("401");
        window.ShowValues(values);
        window.SetFieldsLocked(false);
        // Compares the full set, not just the two changed entries: the remaining fields must still
        // give back their initial values.
        QCOMPARE(window.ControlValues(), values);
        // The lock state has to reach a late row too, not only its value.
        QVERIFY(!window.findChild<QLineEdit*>(QStringLiteral("txtMBestBar"))->isReadOnly());
    }

    // Fixes the state before a file is loaded: fields can't be changed but look normal, for
    // reading and copying, instead of being greyed out.
    void opensReadOnlyAndEmpty()
    {
        QCOMPARE(m_window->objectName(), QStringLiteral("frmMain"));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Korvane"));
        QVERIFY(!(m_window->windowFlags() & Qt::WindowMaximizeButtonHint));
        // The width is the scroll bar's left edge plus its own width, 560 + 17 = 577.
        QCOMPARE(client()->size(), QSize(577, 336));

        // Direct children only: a date field holds a QLineEdit of its own, which a deeper search
        // would count among the text fields.
        const QList<QLineEdit*> texts = child<QFrame>("Frame1")->findChildren<QLineEdit*>(
                                            QString(), Qt::FindDirectChildrenOnly)
                                        + child<QFrame>("Frame2")->findChildren<QLineEdit*>(
                                            QString(), Qt::FindDirectChildrenOnly);
        // With the 8 lists and 2 dates below, these make up the 42 fields that tabOrder() walks
        // through. A field added to the form changes these counts and that list together.
        QCOMPARE(texts.size(), 32);
        for (QLineEdit* text : texts) {
            QVERIFY2(text->isReadOnly() && text->text().isEmpty(), qPrintable(text->objectName()));
            QVERIFY(text->isEnabled());
        }
        const QList<LockableComboBox*> lists = m_window->findChildren<LockableComboBox*>();
        QCOMPARE(lists.size(), 8);
        for (LockableComboBox* list : lists) {
            QVERIFY2(list->IsLocked() && list->currentIndex() == -1, qPrintable(list->objectName()));
            QVERIFY(list->isEnabled());  // locked, yet not greyed out
        }
        for (const char* name : {"dtFrom", "dtTo"}) {
            auto* date = child<QDateTimeEdit>(name);
            // Date fields can't be empty like the others, so they open on a fixed date.
            QCOMPARE(date->dateTime(), kInitialDate);
            QCOMPARE(date->minimumDateTime(), QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC));
            QCOMPARE(date->maximumDateTime(), QDateTime(QDate(2050, 12, 31), QTime(23, 59, 59), Qt::UTC));
            QCOMPARE(date->displayFormat(), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
            QVERIFY(date->calendarPopup());
            QCOMPARE(date->calendarWidget()->locale().language(), QLocale::Russian);
        }
    }

    void menus_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<bool>("enabled");
        // The last column is the state with no file loaded: only opening and leaving make sense
        // then.
        QTest::newRow("create") << "mnuFCreate" << "Создать" << QKeySequence(QStringLiteral("Ctrl+N")) << false;
        QTest::newRow("open") << "mnuFOpen" << "Открыть" << QKeySequence(QStringLiteral("Ctrl+O")) << true;
        QTest::newRow("save") << "mnuFSave" << "Сохранить" << QKeySequence(QStringLiteral("Ctrl+S")) << false;
        QTest::newRow("save as") << "mnuFSaveAs" << "Сохранить как" << QKeySequence() << false;
        QTest::newRow("apply") << "mnuFApply" << "Применить к файлам..." << QKeySequence() << false;
        QTest::newRow("undo") << "mnuFUndo" << "Отменить последнюю запись..." << QKeySequence() << false;
        QTest::newRow("compare") << "mnuFCompare" << "Сравнить с файлом..." << QKeySequence() << false;
        QTest::newRow("exit") << "mnuFExit" << "Выход" << QKeySequence() << true;
    }
    void menus()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QKeySequence, shortcut);
        QFETCH(bool, enabled);
        auto* file = child<QMenu>("mnuFile");
        QVERIFY(file);
        QCOMPARE(file->title(), QStringLiteral("Файл"));
        auto* action = file->findChild<QAction*>(name);
        if (!action)  // actions of a menu may be owned by the window
            action = m_window->findChild<QAction*>(name);
        // Whoever owns the action, it must also be listed in the File menu; being found by name
        // alone would not show that a user can reach it.
        QVERIFY(action && file->actions().contains(action));
        QCOMPARE(action->text(), text);
        QCOMPARE(action->shortcut(), shortcut);
        QCOMPARE(action->isEnabled(), enabled);
    }

    void menuOrderAndAboutItem()
    {
        QStringList names;
        for (QAction* action : child<QMenu>("mnuFile")->actions())
            names << action->objectName();
        QCOMPARE(names, QStringList({"mnuFCreate", "mnuFOpen", "mnuFSave", "mnuFSaveAs", "mnuFApply", "mnuFUndo",
                                     "mnuFCompare", "mnuFSep1", "mnuFExit"}));
        // Index 7 is mnuFSep1 in the list above, counting from 0.
        QVERIFY(child<QMenu>("mnuFile")->actions().at(7)->isSeparator());

        // The About item is a command on the menu bar itself, not a menu.
        const QList<QAction*> top = m_window->menuBar()->actions();
        QCOMPARE(top.size(), 2);
        QCOMPARE(top.at(1)->objectName(), QStringLiteral("mnuAbout"));
        QCOMPARE(top.at(1)->text(), QStringLiteral("?..."));
        QVERIFY(!top.at(1)->menu());
    }

    void layoutRows_data()
    {
        // Pixels: the layout's twips over 15.
        QTest::addColumn<QString>("panel");
        // Rows are 24 pixels apart and the first starts at 16, so the 18th, txtMPending, is at 16
        // + 17 * 24 = 424 and the 21st at 496. Left edges and widths vary, but the right edge
        // stays the same: 184 + 89, 88 + 185 and 80 + 193 are all 273. Lists are 21 pixels high,
        // text fields 19.
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("labelText");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QRect>("fieldRect");
        QTest::newRow("first row") << "Frame1" << "lblMain" << "Версия" << "txtMVersion" << QRect(184, 16, 89, 19);
        QTest::newRow("wide text") << "Frame1" << "Label1" << "Копирайт" << "txtMCopyright" << QRect(88, 40, 185, 19);
        QTest::newRow("wide list") << "Frame1" << "Label4" << "Модель" << "cmbMModel" << QRect(80, 112, 193, 21);
        QTest::newRow("longest label") << "Frame1" << "Label17" << "Закрытие отложенных в конце дня"
                                       << "txtMPending" << QRect(184, 424, 89, 19);
        QTest::newRow("last left") << "Frame1" << "Label20" << "Тик" << "txtMTickSize" << QRect(184, 496, 89, 19);
        QTest::newRow("first right") << "Frame2" << "Label22" << "Разрешение свопа" << "txtMSwap"
                                     << QRect(208, 16, 65, 19);
        QTest::newRow("right list") << "Frame2" << "Label23" << "Тип свопа" << "cmbMSwap" << QRect(184, 136, 89, 21);
        QTest::newRow("last right") << "Frame2" << "Label21" << "Профиты" << "cmbMProfit" << QRect(184, 496, 89, 21);
    }
    void layoutRows()
    {
        QFETCH(QString, panel);
        QFETCH(QString, label);
        QFETCH(QString, labelText);
        QFETCH(QString, field);
        QFETCH(QRect, fieldRect);
        auto* frame = child<QFrame>(qPrintable(panel));
        // Searched within the named panel, so a control that has moved to the other panel fails
        // here even if its coordinates match.
        auto* labelWidget = frame->findChild<QLabel*>(label);
        QWidget* fieldWidget = frame->findChild<QWidget*>(field);
        QVERIFY(labelWidget && fieldWidget);
        QCOMPARE(labelWidget->text(), labelText);
        QCOMPARE(labelWidget->buddy(), fieldWidget);
        QCOMPARE(fieldWidget->geometry(), fieldRect);
        // A label starts 8 pixels into its panel and shares its field's top edge, so it moves with
        // the field when rows shift.
        QCOMPARE(labelWidget->pos(), QPoint(8, fieldRect.y()));
        QCOMPARE(labelWidget->height(), 17);
    }

    // Neighbours share one pixel column: Frame1 covers x 0 to 280 and Frame2 starts at 280, and
    // likewise the bar starts on Frame2's last column, 560.
    void panelsAndScrollBarGeometry()
    {
        QCOMPARE(child("Frame1")->geometry(), QRect(0, 0, 281, 529));
        QCOMPARE(child("Frame2")->geometry(), QRect(280, 0, 281, 529));
        QCOMPARE(scroll()->geometry(), QRect(560, 0, 17, 336));
        QCOMPARE(scroll()->minimum(), 0);
        // Steps are in twips like the bar's value, so one arrow click moves the panels by 100 /
        // 15, about 7 pixels.
        QCOMPARE(scroll()->singleStep(), 100);
        QCOMPARE(scroll()->pageStep(), 1);
    }

    // The window's scroll bar, drawn in bands, has the pixels Fusion's bar
    // has drawn in one go, whatever its state: where the pointer is over it
    // or presses it, at either end, disabled, and in more bands than one.
    void scrollBarDrawnInBandsAsInOneGo_data()
    {
        QTest::addColumn<int>("height");
        // Values run from 0 to 2895, the range the window's bar has at its first size: (529 - 336)
        // * 15.
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("pointerY");  // -1: the pointer is elsewhere
        QTest::addColumn<bool>("pressed");
        QTest::newRow("the window's, at the top") << 336 << 0 << true << -1 << false;
        QTest::newRow("in the middle") << 336 << 1450 << true << -1 << false;
        QTest::newRow("at the bottom") << 336 << 2895 << true << -1 << false;
        QTest::newRow("disabled") << 336 << 2000 << false << -1 << false;
        QTest::newRow("over the slider") << 336 << 0 << true << 20 << false;
        QTest::newRow("over the up arrow") << 336 << 1450 << true << 5 << false;
        QTest::newRow("down arrow pressed") << 336 << 1450 << true << 330 << true;
        QTest::newRow("slider pressed") << 336 << 0 << true << 20 << true;
        QTest::newRow("three bands and a bit") << 300 << 1450 << true << -1 << false;
        QTest::newRow("one band, drawn in place") << 90 << 1450 << true << -1 << false;
    }
    void scrollBarDrawnInBandsAsInOneGo()
    {
        QFETCH_GLOBAL(bool, visibleFirst);
        if (!visibleFirst)
            QSKIP("the bar alone, once");
        QFETCH(int, height);
        QFETCH(int, value);
        QFETCH(bool, enabled);
        QFETCH(int, pointerY);
        QFETCH(bool, pressed);
        // Two separate Fusion styles, one used directly and one behind the banded drawing. They
        // are declared before the bars because setStyle() takes no ownership: the bars must be
        // destroyed while their styles still exist.
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("fusion")));
        ScrollBarStyle bands(QStyleFactory::create(QStringLiteral("fusion")));
        QScrollBar inOneGo(Qt::Vertical);
        QScrollBar inBands(Qt::Vertical);
        inOneGo.setStyle(fusion.get());
        inBands.setStyle(&bands);
        for (QScrollBar* bar : {&inOneGo, &inBands}) {
            bar->setGeometry(0, 0, 17, height);
            // The range has to come before the value. A new bar ends at 99 and would cut 1450 down
            // to that.
            bar->setRange(0, 2895);
            bar->setSingleStep(100);
            bar->setPageStep(1);
            bar->setValue(value);
            bar->setEnabled(enabled);
            if (pointerY >= 0) {
                const QPointF at(8, pointerY);
                // The bars are never shown, so no real pointer can be over them. The attribute
                // makes the bar count as hovered, and the hover event tells it which part, arrow
                // or slider, is under the point.
                bar->setAttribute(Qt::WA_UnderMouse);
                QHoverEvent move(QEvent::HoverMove, at, bar->mapToGlobal(at), QPointF(-1, -1));
                QApplication::sendEvent(bar, &move);
                if (pressed)
                    QTest::mousePress(bar, Qt::LeftButton, {}, at.toPoint());
            }
        }
        // Pressing an arrow moves the value, so both bars must have moved alike before their
        // pixels can be compared.
        QCOMPARE(inBands.value(), inOneGo.value());
        QCOMPARE(inBands.grab().toImage(), inOneGo.grab().toImage());
        // Released only after the grab, since the pressed look is what is compared, and so that no
        // button stays down for the next row.
        if (pressed) {
            for (QScrollBar* bar : {&inOneGo, &inBands})
                QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(8, pointerY));
        }
    }

    // Every label is readable as drawn: its text ends within the label and
    // before its field, whatever UI font the machine has.
    void labelsFitBeforeTheirFields()
    {
        if (QFontInfo(m_window->font()).family().isEmpty()) {
            // Qt's offscreen platform on Windows has no font database.
            QSKIP("no real font here, so text widths say nothing");
        }
        // Drawing comes first because the longest label is narrowed only when drawn. Measured
        // before that, its text would still have its full width.
        for (const char* panel : {"Frame1", "Frame2"})
            child(panel)->grab();
        const QList<QLabel*> labels = m_window->findChildren<QLabel*>();
        QCOMPARE(labels.size(), 41);
        for (QLabel* label : labels) {
            QWidget* field = label->buddy();
            QVERIFY2(field && field->y() == label->y(), qPrintable(label->objectName()));
            const int textWidth = label->fontMetrics().horizontalAdvance(label->text());
            // Two separate limits: text wider than its label is cut off, and text that fits a wide
            // label can still run under the field.
            QVERIFY2(textWidth <= label->width(), qPrintable(label->objectName()));
            QVERIFY2(label->x() + textWidth <= field->x(), qPrintable(label->objectName()));
        }
        // And a date shows its seconds: its text fits between the margins of
        // the edit field the style gives it, in the font it really has.
        for (const char* name : {"dtFrom", "dtTo"}) {
            auto* date = child<QDateTimeEdit>(name);
            const auto* text = date->findChild<QLineEdit*>();
            // Measures the inner edit, not the date field, whose width also holds the drop-down
            // button. The 2 * 2 is a margin of two pixels on either side.
            QVERIFY2(text->fontMetrics().horizontalAdvance(text->text()) + 2 * 2 <= text->width(), name);
            QVERIFY(date->width() >= date->sizeHint().width());
            // right() is the last pixel inside, so 272 matches the common right edge of 273: the
            // date may grow to the left but not past the other fields.
            QCOMPARE(date->geometry().right(), 272);
        }
    }

    // The longest label, below the fold, is narrowed only when it is first
    // drawn, however it comes into view: the window that is never scrolled
    // loads no narrow face. Drawn, it is the label narrowed at once.
    void longestLabelNarrowedWhenDrawn_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("scrolled to") << "scroll";
        QTest::newRow("window made taller") << "taller";
        QTest::newRow("drawn into a picture") << "grab";
    }
    // Checks first that the label is still at full width, then brings about one way of drawing it,
    // and compares the outcome with a second label narrowed directly.
    void longestLabelNarrowedWhenDrawn()
    {
        if (QFontInfo(m_window->font()).family().isEmpty())
            QSKIP("no real font here, so text widths say nothing");
        QFETCH(QString, how);
        auto* label = child<QLabel>("Label17");
        QWidget* field = child("txtMPending");
        const ShownField& row = kShownFields[std::size_t(IndexOfControl("txtMPending"))];
        // Label17 is at y 424 in a client area 336 high, so these frames don't draw it and its
        // stretch must still be the window's.
        QTest::qWait(50);  // the first frames drawn
        QCOMPARE(label->font().stretch(), m_window->font().stretch());

        // The same label narrowed at once to end 4 pixels before its field.
        QLabel atOnce(label->text());
        atOnce.setFont(m_window->font());
        const int full = LabelTextWidth(atOnce.fontMetrics(), atOnce.text());
        // Worked out in twips and then turned into pixels. With the label at 8 and the field at
        // 184, 176 - 4 = 172 pixels are left for the text.
        const int room = Px(LeftOf(row) - Twips(label->x())) - 4;
        // If the text fitted in this font without narrowing, the rest of the test would show
        // nothing.
        QVERIFY(full > room);
        FitBeforeField(&atOnce, room, full);
        QVERIFY(atOnce.font().stretch() < 100);

        // Scrolling to the end moves the label up by 193 pixels, to 231. A height of 600 exceeds
        // the panel's 529 and shows it in place. grab() draws it without bringing it into view.
        if (how == QLatin1String("scroll"))
            scroll()->setValue(scroll()->maximum());
        else if (how == QLatin1String("taller"))
            setClientHeight(600);
        else
            child("Frame1")->grab();
        // Retried, since after scrolling or resizing the painting may come only with a later pass
        // of the event loop.
        QTRY_COMPARE(label->font().stretch(), atOnce.font().stretch());
        QCOMPARE(label->font(), atOnce.font());
        // The label keeps its row's width as a minimum and is wider only where the narrowed text
        // needs it.
        QCOMPARE(label->geometry(),
                 QRect(8, Px(row.y), std::max(Px(row.labelWidth), atOnce.sizeHint().width()), 17));
        QVERIFY(label->x() + label->fontMetrics().horizontalAdvance(label->text()) + 4 <= field->x());
    }

    // A label is narrowed to where a step-by-step narrowing from 95 would
    // stop: the widest stretch at which its text fits, or 60 where none
    // does, however far the first guess from its width was off.
    void narrowsToTheWidestStretchThatFits()
    {
        if (QFontInfo(m_window->font()).family().isEmpty())
            QSKIP("no real font here, so text widths say nothing");
        const QString text = QStringLiteral("Закрытие отложенных в конце дня");
        QLabel probe(text);
        probe.setFont(m_window->font());
        const int full = LabelTextWidth(probe.fontMetrics(), text);
        QFont font = probe.font();
        // Changes the one `font` captured by reference, so a call leaves its stretch behind. That
        // does no harm, as the next call sets it anew.
        const auto widthAt = [&](int stretch) {
            font.setStretch(stretch);
            return LabelTextWidth(QFontMetrics(font, &probe), text);
        };
        // Tries rooms from just too narrow down to a third of the full width. For a text 200
        // pixels wide they are 199, 194, 189 and so on down to 69; the minimum of 1 keeps the loop
        // moving for very short widths.
        for (int room = full - 1; room >= full / 3; room -= std::max(1, full / 40)) {
            int expected = 60;
            // Goes from wide to narrow in steps of 5, so the first stretch that fits is the widest
            // one. If none of the eight fits, `expected` stays at 60.
            for (int stretch = 95; stretch >= 60; stretch -= 5) {
                if (widthAt(stretch) <= room) {
                    expected = stretch;
                    break;
                }
            }
            // A new label for each room: FitBeforeField changes the label's font, and a used label
            // would start the next round already narrowed.
            QLabel label(text);
            label.setFont(m_window->font());
            FitBeforeField(&label, room, full);
            QVERIFY2(label.font().stretch() == expected, qPrintable(QString::number(room)));
        }
    }

    void tooltips_data()
    {
        QTest::addColumn<QString>("field");
        // The text gives the field's offset, size and type, and the offsets can be checked against
        // each other: 4 + 64 = 68, 68 + 12 = 80, 96 + 4 = 100. The word for bytes changes its form
        // with the number, so 4 and 64 differ from 8 and 12.
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("int32") << "txtMVersion" << "Смещение 0, 4 байта, целое число";
        QTest::newRow("text 64") << "txtMCopyright" << "Смещение 4, 64 байта, текст";
        QTest::newRow("text 12") << "txtMSymbol" << "Смещение 68, 12 байт, текст";
        QTest::newRow("list") << "cmbMPeriod" << "Смещение 80, 4 байта, целое число";
        QTest::newRow("real") << "txtMQuality" << "Смещение 100, 8 байт, вещественное число";
        QTest::newRow("date") << "dtTo" << "Смещение 96, 4 байта, целое число";
    }
    void tooltips()
    {
        QFETCH(QString, field);
        QFETCH(QString, tooltip);
        QCOMPARE(child(qPrintable(field))->toolTip(), tooltip);
    }

    // Which input reaches a control, locked (as the window opens) or not.
    void inputWhileLockedAndUnlocked_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("changes");
        for (bool locked : {true, false}) {
            const char* state = locked ? "locked" : "unlocked";
            QTest::addRow("%s text typed", state) << "txtMSymbol" << "type" << locked << !locked;
            QTest::addRow("%s text pasted", state) << "txtMBars" << "paste" << locked << !locked;
            QTest::addRow("%s list key", state) << "cmbMPeriod" << "down" << locked << !locked;
            QTest::addRow("%s list wheel with focus", state) << "cmbMModel" << "wheel" << locked << !locked;
            QTest::addRow("%s list click", state) << "cmbMProfit" << "click" << locked << !locked;
            // Dates differ from the other controls: they accept keys and the wheel in both states,
            // so the expected change is always true.
            QTest::addRow("%s date key", state) << "dtFrom" << "up" << locked << true;
            QTest::addRow("%s date wheel with focus", state) << "dtTo" << "wheel" << locked << true;
        }
    }
    void inputWhileLockedAndUnlocked()
    {
        QFETCH(QString, control);
        QFETCH(QString, input);
        QFETCH(bool, locked);
        QFETCH(bool, changes);
        m_window->SetFieldsLocked(locked);
        QWidget* widget = child(qPrintable(control));
        // Keys go to the focused widget in real use, and a list or date takes the wheel only with
        // focus. The check after it keeps a failed focus from looking like a working lock.
        widget->setFocus();
        QVERIFY(widget->hasFocus());
        const QVariant before = ValueOf(widget);

        if (input == QLatin1String("type")) {
            QTest::keyClicks(widget, QStringLiteral("AB"));
        } else if (input == QLatin1String("paste")) {
            // Replaces whatever is on the clipboard, so the pasted text is known.
            QApplication::clipboard()->setText(QStringLiteral("42"));
            QTest::keySequence(widget, QKeySequence::Paste);
        } else if (input == QLatin1String("down")) {
            QTest::keyClick(widget, Qt::Key_Down);
        } else if (input == QLatin1String("up")) {
            QTest::keyClick(widget, Qt::Key_Up);
        } else if (input == QLatin1String("wheel")) {
            // One notch down. A list then goes from -1, nothing chosen, to its first entry; a date
            // has room to move either way.
            Wheel(widget, -120);
        } else if (input == QLatin1String("click")) {
            auto* list = static_cast<QComboBox*>(widget);
            QTest::mouseClick(list, Qt::LeftButton);
            // A locked list must not even open. Keys are sent to the popup only if it did, where
            // Down and Return choose an entry.
            const bool popped = list->view()->isVisible();
            QCOMPARE(popped, changes);
            if (popped) {
                QTest::keyClick(list->view(), Qt::Key_Down);
                QTest::keyClick(list->view(), Qt::Key_Return);
            }
        }
        QCOMPARE(ValueOf(widget) != before, changes);
    }

    // The wheel over the form scrolls it; a text field, and a list or date
    // field without the focus, lets the wheel pass, locked or not.
    void wheelScrollsPanels_data()
    {
        // The targets pair a text field with lists in both lock states and a date, so that
        // scrolling is seen to depend on focus and not on the lock.
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("locked");
        QTest::newRow("panel") << "Frame2" << true;
        QTest::newRow("text field") << "txtMSpred" << false;
        QTest::newRow("locked list") << "cmbMMargin" << true;
        QTest::newRow("unlocked list") << "cmbMMargin" << false;
        QTest::newRow("date") << "dtFrom" << false;
    }
    void wheelScrollsPanels()
    {
        QFETCH(QString, target);
        QFETCH(bool, locked);
        m_window->SetFieldsLocked(locked);
        // Puts the focus elsewhere first: a list or date that had it would use the wheel to change
        // its own value.
        child("txtMVersion")->setFocus();
        QWidget* widget = child(qPrintable(target));
        const QVariant before = ValueOf(widget);

        Wheel(widget, -120);
        QVERIFY(scroll()->value() > 0);
        // The bar counts in twips and the panels move in whole pixels, so the value is divided by
        // 15 and rounded.
        QCOMPARE(child("Frame1")->y(), -qRound(scroll()->value() / 15.0));
        // The turn must do one thing only. If the field also changed, scrolling past it would
        // alter data unnoticed.
        QCOMPARE(ValueOf(widget), before);

        Wheel(widget, 120);
        // One notch back ends exactly at the top, so turns in the two directions are equal in
        // size.
        QCOMPARE(scroll()->value(), 0);
    }

    // The resize handling, for client heights in pixels (twips / 15).
    void resize_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("enabled");
        // While the bar is enabled, its maximum is the hidden part of the panel in twips: (529 -
        // 200) * 15 = 4935, and for 528 just 15. From 529 on nothing is hidden; the bar is
        // disabled and keeps the 2895 of its first size.
        QTest::addColumn<int>("maximum");
        QTest::newRow("first size, 5040") << 336 << true << 2895;
        QTest::newRow("lower, 3000") << 200 << true << 4935;
        QTest::newRow("one pixel short, 7920") << 528 << true << 15;
        QTest::newRow("panel height, 7935") << 529 << false << 2895;
        QTest::newRow("taller, 9000") << 600 << false << 2895;
    }
    void resize()
    {
        QFETCH(int, height);
        QFETCH(bool, enabled);
        QFETCH(int, maximum);
        setClientHeight(height);
        // Confirms that the requested height took effect; otherwise the later checks would fail
        // for a misleading reason.
        QCOMPARE(client()->height(), height);
        QCOMPARE(scroll()->isEnabled(), enabled);
        QCOMPARE(scroll()->maximum(), maximum);
        QCOMPARE(scroll()->geometry(), QRect(560, 0, 17, height));
    }

    void resizeKeepsTheWidth()
    {
        // Asks for a wider, a narrower and the same width, each with another height. Only the
        // height may follow, because the panels and the bar fill 577 pixels exactly.
        for (const QSize& size : {QSize(900, 500), QSize(300, 200), QSize(577, 700)}) {
            m_window->resize(size);
            QCOMPARE(m_window->width(), 577);
            QCOMPARE(client()->width(), 577);
        }
        QCOMPARE(m_window->minimumWidth(), 577);
        QCOMPARE(m_window->maximumWidth(), 577);
    }

    void scrolledToTheEndShowsTheLastRows()
    {
        scroll()->setValue(2895);
        QCOMPARE(scroll()->value(), 2895);
        // 2895 / 15 = 193, the part of the panel that doesn't fit: 529 - 336.
        QCOMPARE(child("Frame1")->y(), -193);
        QCOMPARE(child("Frame2")->y(), -193);
        for (const char* name : {"Label20", "txtMTickSize", "Label21", "cmbMProfit"}) {
            QWidget* widget = child(name);
            // Mapped to the client area, since a widget's own geometry is relative to its panel
            // and doesn't change on scrolling. The last row, at 496, ends up at 303, and its 21
            // pixels fit within 336.
            const QRect shown(widget->mapTo(client(), QPoint(0, 0)), widget->size());
            QVERIFY2(client()->rect().contains(shown), name);
        }
    }

    // Growing the window past the panels disables the bar where it stands;
    // the panels stay where the bar left them.
    void disablingKeepsValueAndMaximum()
    {
        // A position away from both ends, so that a reset to the top and a jump to the maximum
        // would each be noticed.
        scroll()->setValue(2000);
        setClientHeight(600);
        QVERIFY(!scroll()->isEnabled());
        QCOMPARE(scroll()->value(), 2000);
        QCOMPARE(scroll()->maximum(), 2895);
        // 2000 / 15 is 133.3, rounded to 133.
        QCOMPARE(child("Frame1")->y(), -133);

        // Shrinking the room below the bar's value pulls it back.
        setClientHeight(500);  // 7500 twips: maximum 435
        QCOMPARE(scroll()->value(), 435);
        // The panels follow the value that was pulled back: 435 / 15 = 29.
        QCOMPARE(child("Frame2")->y(), -29);
    }

    void tabOrder()
    {
        // The scroll bar is a stop of its own, between txtMBestBar and cmbMProfit. The first field
        // is listed again at the end to prove that Tab wraps round.
        const QStringList expected = {
            "txtMVersion", "txtMCopyright", "txtMSymbol", "cmbMPeriod", "cmbMModel", "txtMBars",
            "dtFrom", "dtTo", "txtMQuality", "txtMCurrBase", "txtMSpred", "txtMDigits", "txtMPoint",
            "txtMMinLot", "txtMMaxLot", "txtMStepLot", "txtMStops", "txtMPending", "txtMContract",
            "txtMTickPrice", "txtMTickSize",
            "txtMSwap", "txtM3Swap", "txtMLeverage", "txtMSwapLong", "txtMSwapShort", "cmbMSwap",
            "cmbMMarginFree", "cmbMMargin", "txtMStopOut", "txtMMarginTreb", "txtMMarginTrebOb",
            "txtMMarginTrebHej", "txtMMarginSplit", "txtMMarginCurr", "txtMComiss", "cmbMComissType",
            "cmbMComissRange", "txtMBarFr", "txtMBarTo", "txtMBestBar", "VScroll", "cmbMProfit",
            "txtMVersion"};
        child("txtMVersion")->setFocus();
        QStringList visited = {QApplication::focusWidget()->objectName()};
        for (qsizetype i = 1; i < expected.size(); ++i) {
            // Each Tab goes to whichever widget has the focus by then, so one wrong stop shows in
            // the list from there on. The 44 names take 43 presses.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, expected);
    }

    // Tabbing to a row below the visible part scrolls it into view.
    void focusScrollsTheFieldIntoView()
    {
        child("cmbMProfit")->setFocus();
        QWidget* profit = child("cmbMProfit");
        // The whole field has to be in view, not just its top edge.
        QVERIFY(client()->rect().contains(QRect(profit->mapTo(client(), QPoint(0, 0)), profit->size())));
        child("txtMVersion")->setFocus();
        // Going back up stops as soon as the field is in view, at the top edge: the first row
        // starts at 16 pixels, and 16 * 15 = 240. It doesn't return to 0.
        QCOMPARE(scroll()->value(), 240);
    }

    // A loaded value longer than the typing limit is shown whole; the user
    // can shorten it but not make it longer.
    void typingLimit_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::newRow("empty, typed past 12") << "txtMSymbol" << "" << "ABCDEFGHIJKLMN" << "ABCDEFGHIJKL";
        // One row per text size, 12 and 64: characters typed past the limit are dropped and the
        // earlier ones stay.
        QTest::newRow("empty, typed past 64") << "txtMCopyright" << "" << QString(70, 'c') << QString(64, 'c');
        QTest::newRow("long real kept whole") << "txtMPoint" << "1.23456789012346e-05" << "7"
                                              << "1.23456789012346e-05";
        // The loaded text has 20 characters. The two backspaces leave 18, so shortening works even
        // where adding is refused.
        QTest::newRow("long real edited shorter") << "txtMPoint" << "1.23456789012346e-05" << "\b\b"
                                                  << "1.23456789012346e-";
    }
    void typingLimit()
    {
        QFETCH(QString, field);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        m_window->SetFieldsLocked(false);
        // Starts from what the controls hold, so that only the field under test changes when the
        // values are shown.
        FieldValues values = m_window->ControlValues();
        for (int i = 0; i < kShownFieldCount; ++i)
            if (field == QLatin1String(kShownFields[i].control))
                values[i] = shown;
        m_window->ShowValues(values);
        auto* edit = child<QLineEdit>(qPrintable(field));
        QCOMPARE(edit->text(), shown);

        edit->setFocus();
        // Puts the cursor at the end without selecting. With a selection, the first key would
        // replace the loaded text instead of adding to it.
        edit->end(false);
        for (QChar c : typed) {
            // A backspace in the data stands for the key itself; other characters are typed as
            // they are.
            if (c == QLatin1Char('\b'))
                QTest::keyClick(edit, Qt::Key_Backspace);
            else
                QTest::keyClick(edit, c.toLatin1());
        }
        QCOMPARE(edit->text(), result);
    }

    // The controls carry values unchanged both ways, dates included: on a
    // naive clock 2005-03-27 02:30 exists although Moscow skipped it.
    void valuesRoundTripThroughControls()
    {
        FieldValues values = m_window->ControlValues();
        for (int i = 0; i < kShownFieldCount; ++i) {
            switch (ControlKindOf(kShownFields[i].kind)) {
            // The index is part of the text, so two fields that swapped their values would be
            // noticed.
            case ControlKind::Text: values[i] = QStringLiteral("v%1").arg(i); break;
            // Odd indexes get the second entry and even ones none, so "nothing chosen" has to
            // survive the trip too.
            case ControlKind::List: values[i] = i % 2 ? 1 : -1; break;
            case ControlKind::Date:
                // The index serves as the seconds, which tells the two dates apart. It must stay
                // below 60 for date fields, or the time would be invalid.
                values[i] = QDateTime(QDate(2005, 3, 27), QTime(2, 30, i), Qt::UTC);
                break;
            }
        }
        m_window->ShowValues(values);
        QCOMPARE(m_window->ControlValues(), values);
        // Also checks the text on screen, which a matching pair of conversions could hide. dtFrom
        // has index 6, hence the 06 in the seconds.
        QCOMPARE(child<QDateTimeEdit>("dtFrom")->text(), QStringLiteral("27.03.2005 02:30:06"));
    }
};

// Supplies main() with the QApplication that widgets need. The class is declared in a source file,
// so its generated meta-object code has to be included after it.
QTEST_MAIN(WindowTest)
#include "tst_window.moc"
