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

// The error of the first text each stream lost, or 0.
DWORD g_lost[2] = {0, 0};

DWORD& LostOf(Stream stream)
{
    return g_lost[stream == Stream::Output ? 0 : 1];
}

QString SystemText(DWORD error)
{
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString said = QString::fromWCharArray(text ? text : L"").trimmed();
    LocalFree(text);
    if (said.endsWith(QLatin1Char('.')))
        said.chop(1);
    return said.isEmpty() ? QStringLiteral("ошибка %1").arg(error) : said;
}

}  // namespace

void Print(Stream stream, const QString& text)
{
    DWORD& lost = LostOf(stream);
    const HANDLE handle = StreamHandle(stream);
    // No stream handed over and no console to attach to: nobody reads it.
    if (lost != 0 || !Usable(handle) || text.isEmpty())
        return;
    DWORD mode = 0;
    DWORD written = 0;
    // A console shows UTF-16 whatever its code page; a pipe or file gets UTF-8.
    bool whole = false;
    const bool console = GetConsoleMode(handle, &mode);
    SetLastError(ERROR_SUCCESS);
    if (console) {
        whole = WriteConsoleW(handle, text.utf16(), DWORD(text.size()), &written, nullptr) && written == DWORD(text.size());
    } else {
        const QByteArray bytes = PipedBytes(text);
        whole = WriteFile(handle, bytes.constData(), DWORD(bytes.size()), &written, nullptr)
                && written == DWORD(bytes.size());
    }
    if (!whole)
        lost = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
}

int FinishOutput(int status)
{
    if (const DWORD lost = LostOf(Stream::Output))
        Print(Stream::Errors, LostOutputText(SystemText(lost)));
    const bool anyLost = LostOf(Stream::Output) != 0 || LostOf(Stream::Errors) != 0;
    return anyLost && status == 0 ? 1 : status;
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
