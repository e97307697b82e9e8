#pragma once

#include "editor/Prompts.h"

#include <QStringList>

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

// Records how far the work got; stops it once `cancelAfter` items are done.
class ScriptedProgress : public korvane::Progress {
public:
    ScriptedProgress(int cancelAfter, std::shared_ptr<std::atomic<int>> done)
        : m_cancelAfter(cancelAfter), m_done(std::move(done)) {}
    void Done(int count) override { m_done->store(count); }
    bool Cancelled() const override { return m_cancelAfter >= 0 && m_done->load() >= m_cancelAfter; }

private:
    int m_cancelAfter;
    std::shared_ptr<std::atomic<int>> m_done;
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

    int cancelAfter = -1;  // items a progress lets through before it cancels; -1: never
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
    bool Confirm(const QString& text, const QString& details) override
    {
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
        return std::make_unique<ScriptedProgress>(cancelAfter, progressDone);
    }

    bool lastMayNotExist = false;
};
