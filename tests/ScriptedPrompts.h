#pragma once

#include "editor/Prompts.h"

#include <QStringList>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

// Records how far the work got; stops it once `cancelAfter` items are done.
// `onDone` hears each count as it is told, on the thread that tells it.
class ScriptedProgress : public korvane::Progress {
public:
    ScriptedProgress(int cancelAfter, std::shared_ptr<std::atomic<int>> done, std::function<void(int)> onDone = {})
        : m_cancelAfter(cancelAfter), m_done(std::move(done)), m_onDone(std::move(onDone)) {}
    void Done(int count) override
    {
        if (m_onDone)
            m_onDone(count);
        m_done->store(count);
    }
    bool Cancelled() const override { return m_cancelAfter >= 0 && m_done->load() >= m_cancelAfter; }

private:
    int m_cancelAfter;
    std::shared_ptr<std::atomic<int>> m_done;
    std::function<void(int)> m_onDone;
};

// Answers the commands' questions from a script and keeps what was said.
class ScriptedPrompts : public korvane::Prompts {
public:
    std::deque<std::optional<QString>> files;  // one per file dialog
    std::deque<bool> answers;                  // one per confirmation
    QStringList questions;
    QStringList messages;
    QStringList questionDetails;  // the details of each question and message
    QStringList messageDetails;
    std::vector<std::optional<Icon>> messageIcons;  // none for Inform

    std::deque<QStringList> fileLists;  // one per multi-selection dialog; empty: cancel
    QStringList fileListTitles;
    QStringList fileListFolders;

    // One per «Какие поля применить»: as offered (the edited fields, as
    // Return leaves them), these fields checked, or cancelled.
    struct FieldAnswer {
        enum How { AsOffered, Check, Cancel } how = AsOffered;
        std::vector<int> fields;
    };
    std::deque<FieldAnswer> fieldAnswers;
    std::vector<std::vector<korvane::FieldChoice>> offeredFields;  // what each list showed

    std::deque<std::optional<QString>> filesToRead;  // one per single-file open dialog
    QStringList fileToReadTitles;
    QStringList fileToReadFolders;

    std::deque<std::vector<int>> takes;  // one per comparison: the rows checked
    QStringList comparedFiles;
    std::vector<std::vector<korvane::ComparedRow>> comparedRows;
    QStringList compareNotes;

    int cancelAfter = -1;  // items a progress lets through before it cancels; -1: never
    std::function<void(int)> onDone;  // each count a progress is told, on the working thread
    QStringList progressTexts;
    std::vector<int> progressTotals;
    std::shared_ptr<std::atomic<int>> progressDone = std::make_shared<std::atomic<int>>(0);

    std::optional<QString> ChooseFile(bool mayNotExist) override
    {
        lastMayNotExist = mayNotExist;
        if (files.empty()) {
            qWarning("unexpected file dialog");
            return std::nullopt;
        }
        // Taken apart before the pop: copying the optional itself makes
        // GCC 12 warn of an uninitialised QString at -O2.
        const bool cancelled = !files.front().has_value();
        const QString name = files.front().value_or(QString());
        files.pop_front();
        if (cancelled)
            return std::nullopt;
        return name;
    }
    // Runs while the question is shown: after the command has looked at its
    // files, before it writes them, as another program might.
    std::function<void()> duringConfirmation;

    bool Confirm(const QString& text, const QString& details) override
    {
        if (duringConfirmation)
            duringConfirmation();
        questions << text;
        questionDetails << details;
        if (answers.empty()) {
            qWarning("unexpected confirmation");
            return false;
        }
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    void Inform(const QString& text, const QString& details) override
    {
        messages << text;
        messageDetails << details;
        messageIcons.push_back(std::nullopt);
    }
    QStringList ChooseFiles(const QString& title, const QString& folder) override
    {
        fileListTitles << title;
        fileListFolders << folder;
        if (fileLists.empty()) {
            qWarning("unexpected multi-selection dialog");
            return {};
        }
        const QStringList names = fileLists.front();
        fileLists.pop_front();
        return names;
    }
    std::optional<QString> ChooseFileToRead(const QString& title, const QString& folder) override
    {
        fileToReadTitles << title;
        fileToReadFolders << folder;
        if (filesToRead.empty()) {
            qWarning("unexpected file dialog");
            return std::nullopt;
        }
        const bool cancelled = !filesToRead.front().has_value();
        const QString name = filesToRead.front().value_or(QString());
        filesToRead.pop_front();
        if (cancelled)
            return std::nullopt;
        return name;
    }
    std::optional<std::vector<int>> ChooseFields(const std::vector<korvane::FieldChoice>& fields) override
    {
        offeredFields.push_back(fields);
        if (fieldAnswers.empty()) {
            qWarning("unexpected field list");
            return std::nullopt;
        }
        const FieldAnswer answer = fieldAnswers.front();
        fieldAnswers.pop_front();
        switch (answer.how) {
        case FieldAnswer::Cancel: return std::nullopt;
        case FieldAnswer::Check: return answer.fields;
        case FieldAnswer::AsOffered: break;
        }
        std::vector<int> edited;
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].edited)
                edited.push_back(int(i));
        return edited;
    }
    std::vector<int> ChooseValuesToTake(const QString& file, const std::vector<korvane::ComparedRow>& rows,
                                        const QString& note) override
    {
        comparedFiles << file;
        comparedRows.push_back(rows);
        compareNotes << note;
        if (takes.empty()) {
            qWarning("unexpected comparison");
            return {};
        }
        const std::vector<int> checked = takes.front();
        takes.pop_front();
        return checked;
    }
    void Report(Icon icon, const QString& text, const QString& details) override
    {
        messages << text;
        messageDetails << details;
        messageIcons.push_back(icon);
    }
    std::unique_ptr<korvane::Progress> ShowProgress(const QString& text, int total) override
    {
        progressTexts << text;
        progressTotals.push_back(total);
        progressDone->store(0);
        return std::make_unique<ScriptedProgress>(cancelAfter, progressDone, onDone);
    }

    bool lastMayNotExist = false;
};
