// Saves the header of one file into another, as the editor's save does, and
// prints why it failed. The fault test runs it under strace, which makes the
// durability flush fail on the way.
// Usage: fault_write TARGET SOURCE; exit 0 saved, 1 save failed, 2 no source.

#include "HeaderFile.h"

#include <QFile>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 3)
        return 2;
    const auto source = ReadHeaderFile(QFile::decodeName(argv[2]));
    if (!source.ok()) {
        std::fputs(source.error().toUtf8().constData(), stdout);
        return 2;
    }
    const Status written = WriteHeaderFile(QFile::decodeName(argv[1]), source.value());
    if (written.ok())
        return 0;
    std::fputs(written.error().toUtf8().constData(), stdout);
    return 1;
}
