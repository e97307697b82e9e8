#include "app/Console.h"

#include "header/FileNames.h"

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
    // A name that is not UTF-8 keeps its bytes, so the file layer refuses it
    // instead of opening the name it would decode to.
    for (int i = 0; i < argc; ++i)
        arguments << FileNameFromBytes(QByteArray(argv[i]));
    return arguments;
}

}  // namespace korvane
