#include "app/Console.h"

#include "header/FileNames.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace korvane {

namespace {

// The error of the first text each stream lost, or 0.
int g_lost[2] = {0, 0};

int& LostOf(Stream stream)
{
    return g_lost[stream == Stream::Output ? 0 : 1];
}

std::FILE* FileOf(Stream stream)
{
    return stream == Stream::Output ? stdout : stderr;
}

}  // namespace

// Standard output keeps the C library's own buffering (by the line on a
// terminal, by the block into a pipe or a file), so a batch's lines cost no
// system call each; standard error is unbuffered, and what it says comes
// after the output printed before it, wherever the two end up.
void Print(Stream stream, const QString& text)
{
    int& lost = LostOf(stream);
    if (lost != 0 || text.isEmpty())
        return;
    if (stream == Stream::Errors && LostOf(Stream::Output) == 0) {
        errno = 0;
        if (std::fflush(stdout) != 0)
            LostOf(Stream::Output) = errno != 0 ? errno : EIO;
    }
    const QByteArray bytes = PipedBytes(text);
    std::FILE* file = FileOf(stream);
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), file) != std::size_t(bytes.size())
        || std::ferror(file))
        lost = errno != 0 ? errno : EIO;
}

// Hot: on the window's path (see RunProgram).
[[gnu::hot]] int FinishOutput(int status)
{
    for (const Stream stream : {Stream::Output, Stream::Errors}) {
        errno = 0;
        if (LostOf(stream) == 0 && (std::fflush(FileOf(stream)) != 0 || std::ferror(FileOf(stream))))
            LostOf(stream) = errno != 0 ? errno : EIO;
    }
    if (const int lost = LostOf(Stream::Output))
        Print(Stream::Errors, LostOutputText(QString::fromLocal8Bit(std::strerror(lost))));
    const bool anyLost = LostOf(Stream::Output) != 0 || LostOf(Stream::Errors) != 0;
    return anyLost && status == 0 ? 1 : status;
}

QByteArray PipedBytes(const QString& text)
{
    return text.toUtf8();
}

// Hot: on the window's path (see RunProgram).
[[gnu::hot]] QStringList ProgramArguments(int argc, char* argv[])
{
    QStringList arguments;
    // A name that is not UTF-8 keeps its bytes, so the file layer refuses it
    // instead of opening the name it would decode to.
    for (int i = 0; i < argc; ++i)
        arguments << FileNameFromBytes(QByteArray(argv[i]));
    return arguments;
}

}  // namespace korvane
