#pragma once

#include "editor/FieldControls.h"
#include "editor/Prompts.h"
#include "fields/FieldValues.h"
#include "header/HistoryHeader.h"
#include "header/Journal.h"
#include "header/Result.h"

#include <QMainWindow>
#include <QString>

#include <array>
#include <bitset>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QFrame;
class QScrollBar;

namespace korvane {

class RowsPicture;
class WheelRouter;

// The editor window frmMain: two panels of labelled fields that scroll
// together, the "Файл" menu and the About item, and the editor state the
// commands work on. Lengths are laid out from twips, 15 to a pixel.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Which rows the constructor builds: all of them, or at the program's
    // start those the first frame shows, the rest right after that frame
    // (or as soon as anything needs them).
    enum class Rows { AllAtOnce, VisibleFirst };

    // The prompts are the user's dialogs unless a caller supplies others;
    // supplied ones must outlive the window.
    explicit MainWindow(Prompts* prompts = nullptr, QWidget* parent = nullptr, Rows rows = Rows::AllAtOnce);
    ~MainWindow() override;

    const HistoryHeader& Header() const { return m_header; }
    const QString& TargetFile() const { return m_targetFile; }

    // Where the window's writes are recorded before they touch a file: the
    // user's journal unless a caller supplies another.
    void SetJournal(OpenJournal openJournal) { m_openJournal = std::move(openJournal); }

    // The controls' values, in the order of kShownFields.
    FieldValues ControlValues();
    void ShowValues(const FieldValues& values);

    // Read-only state of every text field and list; date fields have none.
    void SetFieldsLocked(bool locked);

    // Why a load failed: whether the header's structure is wrong, which
    // the message names after its fixed text, and the details that say
    // what went wrong.
    struct LoadFailure {
        bool badStructure = false;
        QString details;
    };
    // Reads and shows the header of `path`. All or nothing: on failure the
    // header and every control stay as they were.
    Result<Done, LoadFailure> LoadHeader(const QString& path);
    // Collects the controls, confirms, and writes the collected header into
    // TargetFile, reporting any failure to the user. Header changes only
    // once the write succeeded.
    void SaveHeader();

    // Menu commands.
    void Open();
    // Open with a file already chosen, as a drop onto the window does.
    void OpenFile(const QString& path);
    void SaveAs();
    // «Применить к файлам...»: the edited fields into other files (ApplyCommand.h).
    void ApplyToFiles();
    // «Отменить последнюю запись...»: the journal's newest command taken back
    // (UndoCommand.h); the window's own file among its files shows anew.
    void TakeBackLastWrite();
    // «Сравнить с файлом...»: another file's differing values, some taken
    // into the fields (CompareCommand.h).
    void CompareWithFile();
    void About();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildPanels(QWidget* client);
    void BuildRowsAbove(int bottom);
    void BuildFirstFrame(int bottom);
    void BuildRow(int index, const FieldValue& initial);
    void BuildAllRows();
    void BuildMenus();
    // Returns the first field in the order.
    QWidget* ChainTabOrder();
    void FitToClientHeight(int height);
    void ScrollPanels(int value);
    void BringIntoView(QWidget* field);
    void PointAt(FieldControl& field);

    std::unique_ptr<Prompts> m_ownPrompts;
    Prompts* m_prompts;

    HistoryHeader m_header;
    QString m_targetFile;

    std::array<FieldControl, kShownFieldCount> m_controls{};
    std::array<QFrame*, 2> m_panels{};
    WheelRouter* m_router = nullptr;
    bool m_allRows = false;
    // Until every row is built: the rows the first frame paints without
    // them, and the focus policies held back meanwhile.
    std::array<RowsPicture*, 2> m_pictures{};
    std::bitset<kShownFieldCount> m_pictured;
    std::vector<std::pair<QWidget*, Qt::FocusPolicy>> m_heldFocus;
    QScrollBar* m_scroll = nullptr;
    QAction* m_save = nullptr;
    QAction* m_saveAs = nullptr;
    QAction* m_apply = nullptr;
    QAction* m_takeBack = nullptr;
    OpenJournal m_openJournal = &Journal::Begin;
    QAction* m_compare = nullptr;
};

}  // namespace korvane
