#include "editor/QtPrompts.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace korvane;

// What a test remembers, the open dialog's folders above all, lands in the
// folder its registration gives it in the build (settings_are_the_runs_own
// checks every registration), so a test run leaves the user's ~/.config as
// it was.

namespace {

const QString kRunSettings = QStringLiteral(KORVANE_TEST_SETTINGS "/");

// Chooses `file` in the next file dialog to open.
void ChooseInNextDialog(const QString& file)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, file] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->deleteLater();
        poll->stop();
        // selectFile leaves a focused name field alone.
        if (QWidget* focused = dialog->focusWidget())
            focused->clearFocus();
        dialog->selectFile(file);
        static_cast<QDialog*>(dialog)->accept();
    });
    poll->start(10);
}

}  // namespace

class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    // The dialog writes its folders as it closes: there, and not at home.
    void openDialogRemembersItsFolderInTheRunsSettings()
    {
        QTemporaryDir dir;  // a name no other program has written anywhere
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("EURUSD60.hst"));
        QVERIFY(testfiles::WriteFile(file, QByteArray(384, '\0')));

        ChooseInNextDialog(file);
        QCOMPARE(QtPrompts(nullptr).ChooseFile(false), std::optional(file));

        const QByteArray folder = QUrl::fromLocalFile(dir.path()).toEncoded();
        const QString remembered = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
        QVERIFY(remembered.startsWith(kRunSettings));
        QVERIFY2(testfiles::ReadFile(remembered).contains(folder), remembered.toUtf8() + " names no " + folder);
        QVERIFY(!testfiles::ReadFile(QDir::homePath() + QStringLiteral("/.config/QtProject.conf")).contains(folder));
    }
};

QTEST_MAIN(SettingsTest)
#include "tst_settings.moc"
