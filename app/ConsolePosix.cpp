#include "Console.h"

#include <cstdio>

namespace korvane {

void Print(Stream stream, const QString& text)
{
    std::FILE* file = stream == Stream::Output ? stdout : stderr;
    std::fputs(PipedBytes(text).constData(), file);
    std::fflush(file);
}

QByteArray PipedBytes(const QString& text)
{
    return text.toUtf8();
}

QStringList ProgramArguments(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

}  // namespace korvane
