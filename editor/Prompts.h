#pragma once

#include <QString>

#include <optional>

namespace korvane {

// Everything the commands ask or tell the user, so that the commands can be
// driven without a modal dialog blocking them. Every box is titled "Korvane";
// `details`, when not empty, is shown as the box's detailed text.
class Prompts {
public:
    virtual ~Prompts() = default;

    // The full name of the file chosen in the file dialog, or nothing when
    // the user cancels. With `mayNotExist` the user may name a new file.
    virtual std::optional<QString> ChooseFile(bool mayNotExist) = 0;

    // A Yes/No question with the exclamation icon; true only for Yes.
    virtual bool Confirm(const QString& text, const QString& details) = 0;

    // A message with an OK button and no icon.
    virtual void Inform(const QString& text, const QString& details) = 0;
};

}  // namespace korvane
