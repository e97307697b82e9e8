#pragma once

#include "Prompts.h"

#include <QStringList>

#include <deque>

// Answers the commands' questions from a script and keeps what was said.
class ScriptedPrompts : public korvane::Prompts {
public:
    std::deque<std::optional<QString>> files;  // one per file dialog
    std::deque<bool> answers;                  // one per confirmation
    QStringList questions;
    QStringList messages;
    QStringList questionDetails;  // the details of each question and message
    QStringList messageDetails;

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
    }

    bool lastMayNotExist = false;
};
