#include "editor/RussianTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstring>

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

}  // namespace

void InstallRussianTexts(QCoreApplication& app)
{
    // Installed first, so Qt's own translation, when present, is asked first.
    app.installTranslator(new MessageBoxTexts(&app));
    auto* qtTexts = new QTranslator(&app);
    if (qtTexts->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(qtTexts);
}

}  // namespace korvane
