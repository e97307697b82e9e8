#include "editor/MainWindow.h"

#include "editor/ApplyCommand.h"
#include "editor/UndoCommand.h"
#include "editor/CompareCommand.h"
#include "editor/FirstFrame.h"
#include "editor/QtPrompts.h"
#include "editor/RowsPicture.h"
#include "editor/ScrollBarStyle.h"
#include "editor/WheelRouter.h"
#include "fields/Conversions.h"
#include "fields/FillCollect.h"
#include "fields/SavePreview.h"
#include "header/FileNames.h"
#include "header/HeaderFile.h"
#include "header/Journal.h"
#include "header/SaveRules.h"

#include <QAction>
#include <QDir>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QScrollBar>

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>

namespace korvane {

namespace {

// Twips of the window's layout.
constexpr int kClientWidth = 8655;
constexpr int kClientHeight = 5040;
constexpr int kPanelX[] = {0, 4200};
constexpr int kPanelWidth = 4215;
constexpr int kPanelHeight = 7935;
constexpr int kLabelX = 120;
constexpr int kLabelHeight = 255;
constexpr int kLabelGap = 4;  // pixels kept free between a label's text and its field
constexpr int kScrollX = 8400;
constexpr int kScrollWidth = 255;

const QString kAboutText = QStringLiteral(
    "Программа Korvane является редактором файлов истории программы MetaTrader"
    " (https://www.metaquotes.net)\r\n"
    "\r\n"
    "Разработчики Korvane, korvane@example.org");

// The pixels kept free before a row's field for its label.
int LabelRoom(const ShownField& field)
{
    return Px(LeftOf(field) - kLabelX) - kLabelGap;
}

// A label `textWidth` pixels wide grows to its text where the font is wider
// than the layout's.
QRect LabelRect(const ShownField& field, int textWidth)
{
    return QRect(Px(kLabelX), Px(field.y), std::max(Px(field.labelWidth), textWidth), Px(kLabelHeight));
}

}  // namespace

MainWindow::MainWindow(Prompts* prompts, QWidget* parent, Rows rows)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                              | Qt::WindowCloseButtonHint)
{
    if (!prompts) {
        m_ownPrompts = std::make_unique<QtPrompts>(this);
        prompts = m_ownPrompts.get();
    }
    m_prompts = prompts;

    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Korvane"));
    // The layout's label widths were drawn for a small UI font.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);

    auto* client = new QWidget(this);
    setCentralWidget(client);
    BuildPanels(client);
    if (rows == Rows::AllAtOnce) {
        BuildAllRows();
    } else {
        BuildFirstFrame(kClientHeight);
        AfterFirstFrame(this, [this] { BuildAllRows(); });
    }
    BuildMenus();

    client->installEventFilter(this);
    setAcceptDrops(true);
    setFixedWidth(Px(kClientWidth));
    resize(Px(kClientWidth), Px(kClientHeight) + menuBar()->sizeHint().height());

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        const bool isField = std::any_of(m_controls.begin(), m_controls.end(),
                                         [now](const FieldControl& c) { return c.widget() == now; });
        if (now && isField)
            BringIntoView(now);
    });
}

MainWindow::~MainWindow()
{
    // The fields go before QObject would drop this connection.
    disconnect(qApp, nullptr, this, nullptr);
}

void MainWindow::BuildPanels(QWidget* client)
{
    m_scroll = new QScrollBar(Qt::Vertical, client);
    m_scroll->setObjectName(QStringLiteral("VScroll"));
    ScrollBarStyle::Use(m_scroll);
    m_scroll->setGeometry(Px(kScrollX), 0, Px(kScrollWidth), client->height());
    m_scroll->setRange(0, 0);
    m_scroll->setSingleStep(100);
    m_scroll->setPageStep(1);
    m_scroll->setFocusPolicy(Qt::StrongFocus);
    connect(m_scroll, &QScrollBar::valueChanged, this, &MainWindow::ScrollPanels);

    m_router = new WheelRouter(m_scroll, this);
    const char* panelNames[] = {"Frame1", "Frame2"};
    for (int p = 0; p < 2; ++p) {
        auto* panel = new QFrame(client);
        panel->setObjectName(QLatin1String(panelNames[p]));
        panel->setFrameShape(QFrame::Box);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setGeometry(Px(kPanelX[p]), 0, Px(kPanelWidth), Px(kPanelHeight));
        panel->installEventFilter(m_router);
        m_panels[p] = panel;
    }
    m_scroll->raise();
}

// The rows not built yet whose top is above `bottom` (twips from the
// panels' top), in the table's order.
void MainWindow::BuildRowsAbove(int bottom)
{
    const FieldValues initial = InitialFieldValues();
    for (int i = 0; i < kShownFieldCount; ++i)
        if (!m_controls[i].widget() && kShownFields[i].y < bottom && (m_allRows || !m_pictured[std::size_t(i)]))
            BuildRow(i, initial[std::size_t(i)]);
}

// The rows whose top is above `bottom` as the first frame shows them: those
// with labels that fit painted by a picture in each panel (where the style
// paints them so), a label to narrow built. With a picture nothing takes the
// focus yet: a window activated before its fields are there would give it to
// the scroll bar instead of the first field.
void MainWindow::BuildFirstFrame(int bottom)
{
    std::array<std::vector<RowsPicture::Row>, 2> pictured;
    const FieldValues initial = InitialFieldValues();
    if (RowsPicture::PaintsAsTheWidgets(style())) {
        for (int i = 0; i < kShownFieldCount; ++i) {
            const ShownField& field = kShownFields[i];
            const ControlKind kind = ControlKindOf(field.kind);
            if (field.y >= bottom)
                continue;
            RowsPicture::Row row;
            row.kind = kind;
            if (field.labelControl) {
                row.label = RowsPicture::LayOutLabel(QString::fromUtf8(field.label), centralWidget()->font(), centralWidget());
                if (row.label.width > LabelRoom(field))
                    continue;
                row.labelRect = LabelRect(field, row.label.width);
            }
            int width = Px(field.width);
            if (kind == ControlKind::Date) {
                width = FieldControl::DateWidth(width, m_panels[int(field.panel)]);
                row.shown = FieldControl::DateLocale().toString(std::get<QDateTime>(initial[std::size_t(i)]), kDateFormat);
            }
            row.controlRect = QRect(Px(kFieldRight) - width, Px(field.y), width, FieldControl::HeightOf(kind));
            pictured[std::size_t(field.panel)].push_back(std::move(row));
            m_pictured[std::size_t(i)] = true;
        }
    }
    for (int p = 0; p < 2; ++p)
        if (!pictured[p].empty())
            m_pictures[p] = new RowsPicture(m_panels[p], std::move(pictured[p]));
    BuildRowsAbove(bottom);
    ChainTabOrder();
    if (!m_pictures[0] && !m_pictures[1])
        return;
    for (QWidget* widget : findChildren<QWidget*>()) {
        if (widget->focusPolicy() != Qt::NoFocus) {
            m_heldFocus.emplace_back(widget, widget->focusPolicy());
            widget->setFocusPolicy(Qt::NoFocus);
        }
    }
}

void MainWindow::BuildAllRows()
{
    if (m_allRows)
        return;
    m_allRows = true;
    // Given back first: the tab order passes over widgets that take no focus.
    for (const auto& [widget, policy] : m_heldFocus)
        widget->setFocusPolicy(policy);
    // The real rows in the pictures' place: the same pixels. The pictures go
    // first, so that the rows are made in the memory they held.
    for (RowsPicture*& picture : m_pictures) {
        delete picture;
        picture = nullptr;
    }
    BuildRowsAbove(std::numeric_limits<int>::max());
    QWidget* first = ChainTabOrder();
    if (!m_heldFocus.empty() && isActiveWindow() && !QApplication::focusWidget())
        first->setFocus(Qt::ActiveWindowFocusReason);  // where the activation would have put it
    m_heldFocus.clear();
}

// One field's label and control, showing what a window shows before any
// file is loaded; shown at once in a panel that is on screen already.
void MainWindow::BuildRow(int i, const FieldValue& initial)
{
    const ShownField& field = kShownFields[i];
    QFrame* panel = m_panels[int(field.panel)];

    // The label first, so that a long one runs under its field.
    QLabel* label = nullptr;
    if (field.labelControl) {
        const QString text = QString::fromUtf8(field.label);
        label = new QLabel(panel);
        // The table's labels are plain text, so said: left to guess, the
        // label would scan each text for markup, code nothing else at
        // start runs.
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        label->setObjectName(QLatin1String(field.labelControl));
        // The width a plain label asks for, measured with the labels'
        // shared font instead of asking each label (which polishes it).
        const int textWidth = LabelTextWidth(centralWidget()->fontMetrics(), text);
        label->setGeometry(LabelRect(field, textWidth));
        if (const int room = LabelRoom(field); textWidth > room)
            FitBeforeFieldWhenDrawn(label, room, textWidth, Px(field.labelWidth));
    }

    m_controls[i] = FieldControl(field, panel);
    FieldControl& shown = m_controls[i];
    const int width = shown.width(Px(field.width));
    shown.widget()->setGeometry(Px(kFieldRight) - width, Px(field.y), width, shown.height());
    m_router->Watch(shown);
    if (label)
        label->setBuddy(shown.widget());
    shown.Show(initial);
    shown.SetLocked(true);
    if (panel->isVisible()) {
        if (label)
            label->show();
        shown.widget()->show();
    }
}

void MainWindow::BuildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("Файл"));
    file->setObjectName(QStringLiteral("mnuFile"));

    auto add = [file](const char* name, const QString& text, const QKeySequence& shortcut) {
        QAction* action = file->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(shortcut);
        return action;
    };
    QAction* create = add("mnuFCreate", QStringLiteral("Создать"), QKeySequence(Qt::CTRL | Qt::Key_N));
    create->setEnabled(false);  // there is nothing to create a header from
    QAction* open = add("mnuFOpen", QStringLiteral("Открыть"), QKeySequence(Qt::CTRL | Qt::Key_O));
    m_save = add("mnuFSave", QStringLiteral("Сохранить"), QKeySequence(Qt::CTRL | Qt::Key_S));
    m_saveAs = add("mnuFSaveAs", QStringLiteral("Сохранить как"), {});
    m_apply = add("mnuFApply", QStringLiteral("Применить к файлам..."), {});
    m_takeBack = add("mnuFUndo", QStringLiteral("Отменить последнюю запись..."), {});
    m_takeBack->setEnabled(false);  // until the menu opens and finds a command to take back
    m_compare = add("mnuFCompare", QStringLiteral("Сравнить с файлом..."), {});
    for (QAction* needsFile : {m_save, m_saveAs, m_apply, m_compare})
        needsFile->setEnabled(false);
    file->addSeparator()->setObjectName(QStringLiteral("mnuFSep1"));
    QAction* exit = add("mnuFExit", QStringLiteral("Выход"), {});

    QAction* about = menuBar()->addAction(QStringLiteral("?..."));
    about->setObjectName(QStringLiteral("mnuAbout"));

    connect(open, &QAction::triggered, this, &MainWindow::Open);
    connect(m_save, &QAction::triggered, this, &MainWindow::SaveHeader);
    connect(m_saveAs, &QAction::triggered, this, &MainWindow::SaveAs);
    connect(m_apply, &QAction::triggered, this, &MainWindow::ApplyToFiles);
    connect(m_takeBack, &QAction::triggered, this, &MainWindow::TakeBackLastWrite);
    // Asked as the menu opens: another Korvane (a --set) may have written
    // since, and the journal's names are all it takes.
    connect(file, &QMenu::aboutToShow, this, [this] { m_takeBack->setEnabled(HasCommandToTakeBack()); });
    connect(m_compare, &QAction::triggered, this, &MainWindow::CompareWithFile);
    connect(exit, &QAction::triggered, this, &MainWindow::close);
    connect(about, &QAction::triggered, this, &MainWindow::About);
}

QWidget* MainWindow::ChainTabOrder()
{
    // Left panel top to bottom, then the right one, with the scroll bar
    // before the right panel's last row.
    std::array<int, kShownFieldCount> order;
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [](int a, int b) {
        const ShownField& fa = kShownFields[a];
        const ShownField& fb = kShownFields[b];
        return std::pair(int(fa.panel), fa.y) < std::pair(int(fb.panel), fb.y);
    });
    QList<QWidget*> chain;
    for (int index : order)
        if (QWidget* control = m_controls[index].widget())
            chain.append(control);
    chain.insert(std::max<qsizetype>(chain.size() - 1, 0), m_scroll);
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
    return chain.first();
}

namespace {

// The one local file a drag carries, or nothing.
std::optional<QString> DroppedFile(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1 || !mime->urls().first().isLocalFile())
        return std::nullopt;
    const QUrl url = mime->urls().first();
#ifndef Q_OS_WIN
    // The bytes the URL names the file by, not what they decode to.
    if (url.host().isEmpty())
        return FileNameFromBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
#endif
    return url.toLocalFile();
}

}  // namespace

void MainWindow::changeEvent(QEvent* event)
{
    // Activated before the rows are there: the first field is to take the
    // focus and show it, which a picture cannot, so they are built now.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_heldFocus.empty())
        BuildAllRows();
    QMainWindow::changeEvent(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (DroppedFile(event->mimeData()))
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    if (const std::optional<QString> file = DroppedFile(event->mimeData())) {
        event->acceptProposedAction();
        OpenFile(*file);
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize) {
        // A window given more room than it asked for shows more rows at once.
        if (!m_allRows)
            BuildRowsAbove(Twips(centralWidget()->height()));
        FitToClientHeight(Twips(centralWidget()->height()));
    }
    return QMainWindow::eventFilter(watched, event);
}

// The resize handling; `height` is the client area's, in twips. The width is
// held by the window's fixed width.
void MainWindow::FitToClientHeight(int height)
{
    m_scroll->setGeometry(Px(kScrollX), 0, Px(kScrollWidth), Px(height));
    const float overflow = float(kPanelHeight - height);
    if (overflow > 0) {
        m_scroll->setMaximum(qRound(overflow));
        m_scroll->setEnabled(true);
    } else {
        m_scroll->setEnabled(false);
    }
}

void MainWindow::ScrollPanels(int value)
{
    BuildAllRows();
    for (QFrame* panel : m_panels)
        panel->move(panel->x(), -qRound(value / 15.0));
}

// Keeps the field that takes the focus on screen, so tabbing down the form
// scrolls it as far as needed.
void MainWindow::BringIntoView(QWidget* field)
{
    if (!m_scroll->isEnabled())
        return;
    const int top = Twips(field->y());
    const int bottom = Twips(field->y() + field->height());
    const int shown = Twips(centralWidget()->height());
    if (top < m_scroll->value())
        m_scroll->setValue(top);
    else if (bottom > m_scroll->value() + shown)
        m_scroll->setValue(bottom - shown);
}

FieldValues MainWindow::ControlValues()
{
    BuildAllRows();
    FieldValues values;
    for (int i = 0; i < kShownFieldCount; ++i)
        values[i] = m_controls[i].Value();
    return values;
}

void MainWindow::ShowValues(const FieldValues& values)
{
    BuildAllRows();
    for (int i = 0; i < kShownFieldCount; ++i)
        m_controls[i].Show(values[i]);
}

void MainWindow::SetFieldsLocked(bool locked)
{
    BuildAllRows();
    for (FieldControl& control : m_controls)
        control.SetLocked(locked);
}

// The commands, top to bottom: Open, its load, Save, Save As, Apply to files,
// About.

void MainWindow::Open()
{
    if (const std::optional<QString> chosen = m_prompts->ChooseFile(false))
        OpenFile(*chosen);
}

void MainWindow::OpenFile(const QString& path)
{
    // Set before loading: the file chosen last is the one a later Save
    // writes into, even when its load fails and the fields still show the
    // file before it.
    m_targetFile = path;
    const Result<Done, LoadFailure> loaded = LoadHeader(path);
    if (!loaded) {
        // The message keeps its fixed text, naming a cause only for a bad
        // structure; the details say what went wrong.
        const QString cause = loaded.error().badStructure ? kBadStructure : QString();
        m_prompts->Inform(QStringLiteral("Не удалось загрузить файл! ") + cause, loaded.error().details);
        return;
    }
    SetFieldsLocked(false);
    for (QAction* needsFile : {m_save, m_saveAs, m_apply, m_compare})
        needsFile->setEnabled(true);
}

Result<Done, MainWindow::LoadFailure> MainWindow::LoadHeader(const QString& path)
{
    using R = Result<Done, LoadFailure>;
    const Result<HistoryHeader, FileFailure> read = ReadHeaderFile(path);
    if (!read)
        return R::Failure({false, read.error().description});
    FieldValues values;
    if (const FieldStatus filled = FillFields(read.value(), values); !filled)
        return R::Failure({filled.error().badStructure, filled.error().description});
    m_header = read.value();
    ShowValues(values);
    return R::Success({});
}

void MainWindow::SaveHeader()
{
    // Collected once: the confirmation's details describe the very header
    // the write then puts into the file.
    HistoryHeader toWrite = m_header;
    const FieldStatus collected = CollectFields(ControlValues(), toWrite);
    // The target's header is read once, for a save that can happen: the
    // confirmation's details compare with what this read found, and the
    // write then acts on the file the confirmation described, or none.
    std::optional<Result<HistoryHeader, FileFailure>> inFile;
    SeenFile seen;
    if (collected)
        inFile = ReadHeaderFile(m_targetFile, &seen);
    const QString question = QStringLiteral("Сделанные изменения будут внесены в файл ")
                             + QDir::toNativeSeparators(m_targetFile)
                             + QStringLiteral(". Корректность данных не проверяется. Продолжить?");
    const QString details = inFile ? DescribeSave(*inFile, toWrite) : DescribeRefusedSave(collected.error());
    if (!m_prompts->Confirm(question, details))
        return;

    const QString failed = QStringLiteral("При сохранении произошла ошибка: ");
    if (!collected) {
        m_prompts->Inform(failed + collected.error().description, {});
        const int field = collected.error().field;
        if (field >= 0 && field < kShownFieldCount)
            PointAt(m_controls[field]);
        return;
    }
    // Recorded before the file is touched, so that the save can be taken back.
    auto journal = m_openJournal(JournalCommand::Save);
    if (!journal) {
        m_prompts->Inform(failed + journal.error().description, {});
        return;
    }
    const FileStatus written = WriteHeaderFile(m_targetFile, toWrite, seen, journal.value().get());
    const FileStatus finished = journal.value()->Finish();
    if (!written) {
        m_prompts->Inform(failed + written.error().description, {});
        return;
    }
    m_header = toWrite;
    if (!finished)
        m_prompts->Inform(failed + finished.error().description, {});
    // Saved, though something after that failed: said as a save, not as an error.
    if (const QString& note = written.value().note; !note.isEmpty())
        m_prompts->Report(Prompts::Icon::Warning, QStringLiteral("Заголовок ") + SavedWithNoteText(note) + '.', {});
}

void MainWindow::SaveAs()
{
    const std::optional<QString> chosen = m_prompts->ChooseFile(true);
    if (!chosen)
        return;
    m_targetFile = *chosen;
    SaveHeader();
}

void MainWindow::ApplyToFiles()
{
    const ApplyEnd end = ApplyToChosenFiles(this, *m_prompts, m_openJournal, m_header, ControlValues(), m_targetFile);
    if (end.failedField >= 0 && end.failedField < kShownFieldCount)
        PointAt(m_controls[end.failedField]);
    if (end.header)
        m_header = *end.header;
}

void MainWindow::TakeBackLastWrite()
{
    if (korvane::TakeBackLastWrite(this, *m_prompts, m_targetFile))
        LoadHeader(m_targetFile);
    m_takeBack->setEnabled(HasCommandToTakeBack());
}

void MainWindow::CompareWithFile()
{
    BuildAllRows();
    for (const auto& [field, value] : CompareWithChosenFile(*m_prompts, m_header, ControlValues(), m_targetFile))
        m_controls[std::size_t(field)].Show(value);
}

// Puts the user on a field that needs mending: in view, focused, its text
// selected for retyping.
void MainWindow::PointAt(FieldControl& field)
{
    BuildAllRows();
    BringIntoView(field.widget());
    field.widget()->setFocus(Qt::OtherFocusReason);
    field.selectForRetyping();
}

void MainWindow::About()
{
    m_prompts->Inform(kAboutText, {});
}

}  // namespace korvane
