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

namespace {

// Hands all of `bytes` to a pipe or a file: 0, or the error that stopped it.
DWORD WriteWhole(HANDLE handle, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        DWORD written = 0;
        SetLastError(ERROR_SUCCESS);
        if (!WriteFile(handle, bytes.constData() + done, DWORD(bytes.size() - done), &written, nullptr) || written == 0)
            return GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
        done += qsizetype(written);
    }
    return 0;
}

// Whether the stream is a console window, asked once: it stays what it was.
bool IsConsole(Stream stream, HANDLE handle)
{
    static int console[2] = {-1, -1};
    int& known = console[stream == Stream::Output ? 0 : 1];
    if (known < 0) {
        DWORD mode = 0;
        known = GetConsoleMode(handle, &mode) ? 1 : 0;
    }
    return known == 1;
}

// Standard output into a pipe or a file, held until a block is full, as the
// C library holds it on other systems: a batch's lines cost no WriteFile
// each. A console gets each text as it comes, as a terminal its lines.
constexpr qsizetype kBlock = 4096;
QByteArray g_held;

void FlushOutput()
{
    if (g_held.isEmpty())
        return;
    DWORD& lost = LostOf(Stream::Output);
    if (lost == 0)
        lost = WriteWhole(StreamHandle(Stream::Output), g_held);
    g_held.clear();
}

}  // namespace

void Print(Stream stream, const QString& text)
{
    DWORD& lost = LostOf(stream);
    const HANDLE handle = StreamHandle(stream);
    // No stream handed over and no console to attach to: nobody reads it.
    if (lost != 0 || !Usable(handle) || text.isEmpty())
        return;
    // What standard error says comes after the output printed before it,
    // wherever the two end up.
    if (stream == Stream::Errors)
        FlushOutput();
    // A console shows UTF-16 whatever its code page; a pipe or file gets UTF-8.
    if (IsConsole(stream, handle)) {
        DWORD written = 0;
        SetLastError(ERROR_SUCCESS);
        if (!WriteConsoleW(handle, text.utf16(), DWORD(text.size()), &written, nullptr) || written != DWORD(text.size()))
            lost = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
        return;
    }
    if (stream == Stream::Output) {
        g_held += PipedBytes(text);
        if (g_held.size() >= kBlock)
            FlushOutput();
        return;
    }
    lost = WriteWhole(handle, PipedBytes(text));
}

int FinishOutput(int status)
{
    FlushOutput();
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
