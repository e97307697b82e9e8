// The start-up reference for `korvane --show`: a bare Qt Core program that
// prints one line, built as Korvane is.

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    std::fputs("Korvane\n", stdout);
    return 0;
}
