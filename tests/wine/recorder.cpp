// Stand-in browser for the Wine tests: appends the command line it was started with, as one
// UTF-8 line, to "<its own path>.cmdline", so a test can tell which candidate ran and how.
#include <windows.h>

extern "C" void RecordCommandLine()
{
    static wchar_t path[1100];
    static char line[16384];
    DWORD n = GetModuleFileNameW(0, path, 1024);
    if (n == 0 || n >= 1024)
        ExitProcess(2);
    lstrcatW(path, L".cmdline");
    int len = WideCharToMultiByte(CP_UTF8, 0, GetCommandLineW(), -1, line, sizeof line - 1, 0, 0);
    if (len <= 0)
        ExitProcess(3);
    line[len - 1] = '\n';
    // Appending with sharing lets two stand-ins started at once both leave their line.
    HANDLE f = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, 0,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    if (f == INVALID_HANDLE_VALUE)
        ExitProcess(4);
    DWORD written = 0;
    BOOL ok = WriteFile(f, line, (DWORD)len, &written, 0);
    CloseHandle(f);
    ExitProcess(ok && written == (DWORD)len ? 0 : 5);
}
