#include "app/Console.h"

#include <windows.h>
#include <shellapi.h>

namespace korvane {

namespace {

bool Usable(HANDLE handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// korvane.exe is a window program: Windows gives it standard streams only when
// its starter hands them over (a pipe, a redirection). Started from a console
// window, it writes into that window instead.
HANDLE StreamHandle(Stream stream)
{
    const HANDLE handle = GetStdHandle(stream == Stream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (Usable(handle))
        return handle;
    static const HANDLE console = [] {
        if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED)
            return INVALID_HANDLE_VALUE;
        return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    }();
    return console;
}

}  // namespace

void Print(Stream stream, const QString& text)
{
    const HANDLE handle = StreamHandle(stream);
    if (!Usable(handle) || text.isEmpty())
        return;
    DWORD mode = 0;
    DWORD written = 0;
    // A console shows UTF-16 whatever its code page; a pipe or file gets UTF-8.
    if (GetConsoleMode(handle, &mode)) {
        WriteConsoleW(handle, text.utf16(), DWORD(text.size()), &written, nullptr);
    } else {
        const QByteArray bytes = PipedBytes(text);
        WriteFile(handle, bytes.constData(), DWORD(bytes.size()), &written, nullptr);
    }
}

QByteArray PipedBytes(const QString& text)
{
    QString lines = text;
    return lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toUtf8();
}

QStringList ProgramArguments(int, char*[])
{
    QStringList arguments;
    int count = 0;
    if (wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i)
            arguments << QString::fromWCharArray(words[i]);
        LocalFree(words);
    }
    return arguments;
}

}  // namespace korvane
