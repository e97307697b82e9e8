#include "editor/RussianTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstring>
#include <mutex>

namespace korvane {

namespace {

// The few message-box texts our boxes show, for systems without Qt's
// Russian translation. Yes, No and OK are labelled by the boxes themselves.
class MessageBoxTexts : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (!context || std::strcmp(context, "QMessageBox") != 0 || !source)
            return {};
        if (std::strcmp(source, "Show Details...") == 0)
            return QStringLiteral("Показать подробности...");
        if (std::strcmp(source, "Hide Details...") == 0)
            return QStringLiteral("Скрыть подробности...");
        return {};
    }
    bool isEmpty() const override { return false; }
};

// Qt's own translation, read from its file when a text is first asked for:
// a window that shows no dialog, box or menu of Qt's never maps the file.
// The one question Qt asks at start, the layout direction, needs no file:
// Russian reads left to right, as the unanswered question says.
class QtTextsWhenAsked : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* source, const char* disambiguation, int n) const override
    {
        if (context && source && std::strcmp(context, "QGuiApplication") == 0 &&
            std::strcmp(source, "QT_LAYOUT_DIRECTION") == 0)
            return {};
        // Texts are asked for on worker threads too (a system error's text).
        std::call_once(m_loaded, [this] {
            // Without the file Qt's texts stay English; the boxes' own read Russian still.
            static_cast<void>(m_texts.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        });
        return m_texts.translate(context, source, disambiguation, n);
    }
    bool isEmpty() const override { return false; }

private:
    mutable std::once_flag m_loaded;
    mutable QTranslator m_texts;
};

}  // namespace

void InstallRussianTexts(QCoreApplication& app)
{
    // Installed first, so Qt's own translation, when present, is asked first.
    app.installTranslator(new MessageBoxTexts(&app));
    app.installTranslator(new QtTextsWhenAsked(&app));
}

}  // namespace korvane
