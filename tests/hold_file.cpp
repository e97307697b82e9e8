// Holds a file open for reading and writing, as a trading terminal or
// another Korvane does, until its standard input closes.
// Usage: hold_file PATH read|none|lock
//   read: others may only read it meanwhile; none: others may not open it;
//   lock: others may open it, but bytes 0-383 are locked, as during a save.
// Prints "held" once the file is open (and locked).

#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t* argv[])
{
    if (argc != 3)
        return 2;
    const bool lock = std::wcscmp(argv[2], L"lock") == 0;
    const DWORD share = lock ? FILE_SHARE_READ | FILE_SHARE_WRITE
                             : std::wcscmp(argv[2], L"read") == 0 ? FILE_SHARE_READ : 0;
    const HANDLE file = ::CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    OVERLAPPED at{};
    if (lock && !::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 384, 0, &at))
        return 1;
    std::puts("held");
    std::fflush(stdout);
    char byte;
    DWORD got = 0;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &got, nullptr) && got > 0) {
    }
    ::CloseHandle(file);
    return 0;
}
