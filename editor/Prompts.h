#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace korvane {

// What the user sees of work that runs off the window's thread. Both calls
// come from the working thread.
class Progress {
public:
    virtual ~Progress() = default;
    virtual void Done(int count) = 0;    // items finished so far
    virtual bool Cancelled() const = 0;  // the user asked to stop
};

// One field of the list «Какие поля применить»: its name, its value as the
// window shows it, whether it was edited since the last load or save, and
// whether it is one of the trading conditions a broker sets.
struct FieldChoice {
    QString label;
    QString value;
    bool edited = false;
    bool condition = false;
};

// One field where another file's header differs from the window: the value
// in the window, the one in the file (or why the window cannot show it),
// and whether the file's value can be taken into the window.
struct ComparedRow {
    QString label;
    QString ours;
    QString theirs;
    bool takeable = true;
};

// Everything the commands ask or tell the user, so that the commands can be
// driven without a modal dialog blocking them. Every box is titled "Korvane";
// `details`, when not empty, is shown as the box's detailed text.
class Prompts {
public:
    virtual ~Prompts() = default;

    // The full name of the file chosen in the file dialog, or nothing when
    // the user cancels. With `mayNotExist` the user may name a new file.
    virtual std::optional<QString> ChooseFile(bool mayNotExist) = 0;

    // The full names of existing files chosen together in an open-file
    // dialog titled `title` that starts in `folder`; none when the user cancels.
    virtual QStringList ChooseFiles(const QString& title, const QString& folder) = 0;

    // The full name of one existing file chosen in an open-file dialog
    // titled `title` that starts in `folder` and lists history files first;
    // nothing when the user cancels.
    virtual std::optional<QString> ChooseFileToRead(const QString& title, const QString& folder) = 0;

    // «Какие поля применить»: the fields, the edited ones checked. The
    // positions in `fields` the user left checked, in order (perhaps none),
    // or nothing when the user cancels.
    virtual std::optional<std::vector<int>> ChooseFields(const std::vector<FieldChoice>& fields) = 0;

    // The fields where `file`'s header differs from the window; `note`, when
    // not empty, tells of differences the rows do not show. The positions
    // of the takeable rows the user checked, in order; none when the user
    // checks none or cancels.
    virtual std::vector<int> ChooseValuesToTake(const QString& file, const std::vector<ComparedRow>& rows,
                                                const QString& note) = 0;

    // A Yes/No question with the exclamation icon; true only for Yes.
    virtual bool Confirm(const QString& text, const QString& details) = 0;

    // A message with an OK button and no icon.
    virtual void Inform(const QString& text, const QString& details) = 0;

    // A message with an OK button and the information or exclamation icon.
    enum class Icon { Information, Warning };
    virtual void Report(Icon icon, const QString& text, const QString& details) = 0;

    // Progress through `total` items, shown once the work has taken half a
    // second, with a button to cancel; it goes when the returned object does.
    virtual std::unique_ptr<Progress> ShowProgress(const QString& text, int total) = 0;
};

}  // namespace korvane
