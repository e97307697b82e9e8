#pragma once

// The program run as a script runs it: no display, its texts as they come
// through a pipe.

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

struct Ran {
    int status = -1;
    QString output;
    QString errors;
};

// The program, with no display to find: a platform plugin it loaded would
// end it at once. `input` is its standard input; with MergedChannels both
// its streams come in `output`, as into one pipe.
inline Ran RunProgram(const QStringList& arguments, const QString& folder = QDir::currentPath(),
                      const QByteArray& input = {},
                      QProcess::ProcessChannelMode channels = QProcess::SeparateChannels)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(folder);
    program.setProcessChannelMode(channels);
    program.start(QStringLiteral(KORVANE_PROGRAM), arguments);
    program.write(input);
    program.closeWriteChannel();
    if (!program.waitForFinished(30000) || program.exitStatus() != QProcess::NormalExit)
        return {-1, {}, QStringLiteral("the program did not end by itself: ") + program.errorString()};
    // UTF-8 into a pipe, with the platform's line ends.
    const auto text = [](const QByteArray& bytes) {
        return QString::fromUtf8(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    };
    return {program.exitCode(), text(program.readAllStandardOutput()), text(program.readAllStandardError())};
}
