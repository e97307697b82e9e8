// korvane.com, the console program beside korvane.exe on Windows. cmd and
// PowerShell pick it first for `korvane`, wait for it and keep its exit
// status, which they do not for a window program: it answers --show, --set,
// --help, --version and misuses itself, with Qt Core only, and starts
// korvane.exe for the window.

#include "app/CommandLine.h"
#include "app/Console.h"

#include <windows.h>

#include <string>

namespace {

// The command line after the program's own name, as Windows gave it, so
// that korvane.exe splits it exactly as this program did.
const wchar_t* ArgumentsTail(const wchar_t* line)
{
    bool quoted = false;
    for (; *line && (quoted || (*line != L' ' && *line != L'\t')); ++line)
        if (*line == L'"')
            quoted = !quoted;
    while (*line == L' ' || *line == L'\t')
        ++line;
    return line;
}

// korvane.exe from this program's folder, not waited for: the window lives
// on after the console is given back.
int StartWindow(const korvane::CommandLine&, char*)
{
    std::wstring program(MAX_PATH, L'\0');
    DWORD length = 0;
    while ((length = GetModuleFileNameW(nullptr, program.data(), DWORD(program.size()))) == program.size())
        program.resize(program.size() * 2);
    program.resize(length);
    program.replace(program.size() - 4, 4, L".exe");  // korvane.com -> korvane.exe
    std::wstring line = L"\"" + program + L"\" " + ArgumentsTail(GetCommandLineW());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        const DWORD error = GetLastError();
        wchar_t* text = nullptr;
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        korvane::Print(korvane::Stream::Errors, QStringLiteral("korvane: %1: %2\n")
                                                    .arg(QString::fromStdWString(program),
                                                         QString::fromWCharArray(text ? text : L"").trimmed()));
        LocalFree(text);
        return 1;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    return korvane::RunProgram(argc, argv, StartWindow);
}
