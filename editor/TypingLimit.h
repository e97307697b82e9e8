#pragma once

#include <QValidator>

#include <algorithm>

namespace korvane {

// Limits what the user can type into a text field without cutting what the
// program puts there: QLineEdit::setMaxLength would cut a loaded real of 17
// characters to 12 and an unedited save would then write another number.
// The window raises the limit to the length of each text it shows.
class TypingLimit : public QValidator {
    Q_OBJECT
public:
    TypingLimit(int maxLength, QObject* parent)
        : QValidator(parent), m_maxLength(maxLength), m_limit(maxLength) {}

    // Allows texts as long as `shown` (a loaded value) until the next call.
    void AllowShown(qsizetype shown) { m_limit = std::max<qsizetype>(m_maxLength, shown); }

    State validate(QString& input, int&) const override
    {
        return input.size() <= m_limit ? Acceptable : Invalid;
    }

private:
    int m_maxLength;
    qsizetype m_limit;
};

}  // namespace korvane
