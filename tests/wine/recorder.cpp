// Stand-in browser for the Wine tests: records each start in a file of its own,
// "<its own path>.<n>.cmdline" with the first free n, so a test can tell which candidate ran, how
// and how often. Line 1 is the command line in UTF-8. With STAND_IN_PAGE set to a Windows path, line
// 2 tells what a browser opening that file would find: "page <bytes>" or "page error <code>".
#include <windows.h>

#include "decimal.h"

static wchar_t path[1100];
static wchar_t page[1100];
static char line[16384];

extern "C" void RecordCommandLine()
{
    DWORD n = GetModuleFileNameW(0, path, 1024);
    if (n == 0 || n >= 1024)
        ExitProcess(2);
    int len = WideCharToMultiByte(CP_UTF8, 0, GetCommandLineW(), -1, line, 8192, 0, 0);
    if (len <= 0)
        ExitProcess(3);
    char *end = line + len - 1;
    *end++ = '\n';

    DWORD p = GetEnvironmentVariableW(L"STAND_IN_PAGE", page, 1024);
    if (p > 0 && p < 1024) {
        // Opened as a browser opens a page it loads: for reading, sharing reads and writes. A
        // launcher holds the page it has just renamed into place, unshared, until its next call
        // closes it; a real browser reads the page long after its start, so a sharing violation
        // is tried again until that close, like that browser's later read. The close is a few
        // calls away, however long a loaded machine makes them; after 30 s the error stands.
        HANDLE f = INVALID_HANDLE_VALUE;
        ULONGLONG start = GetTickCount64();
        for (;;) {
            f = CreateFileW(page, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, 0);
            if (f != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION ||
                GetTickCount64() - start > 30000)
                break;
            Sleep(20);
        }
        LARGE_INTEGER size;
        if (f == INVALID_HANDLE_VALUE) {
            lstrcpyA(end, "page error ");
            end = Decimal(end + 11, GetLastError());
        } else {
            lstrcpyA(end, "page ");
            end = Decimal(end + 5, GetFileSizeEx(f, &size) ? size.QuadPart : ~0ull);
            CloseHandle(f);
        }
        *end++ = '\n';
    }

    // A file of its own: appends to one shared file from stand-ins started together lose lines
    // under Wine. CREATE_NEW makes the first free number this start's own.
    for (unsigned i = 1; i < 100000; ++i) {
        wchar_t *name = path + n;
        char number[12];
        char *digitsEnd = Decimal(number, i);
        *name++ = L'.';
        for (char *d = number; d < digitsEnd; ++d)
            *name++ = wchar_t(*d);
        lstrcpyW(name, L".cmdline");
        HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, 0);
        if (f == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;
            ExitProcess(4);
        }
        DWORD written = 0, count = DWORD(end - line);
        BOOL ok = WriteFile(f, line, count, &written, 0);
        CloseHandle(f);
        ExitProcess(ok && written == count ? 0 : 5);
    }
    ExitProcess(6);
}
