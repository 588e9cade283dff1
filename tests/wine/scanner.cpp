// Stand-in for a virus scanner, indexer or backup tool: watches one folder and opens every new
// file in it the moment it can, for reading and without sharing, and holds it 300 ms. A file it
// is refused (another program holds it without sharing) it tries again on every pass until it
// gets it or the file is gone. Polls the folder without pause, so it also catches a file that is
// closed for a moment only.
//
// Environment: SCANNER_FOLDER, the folder to watch; SCANNER_CONTROL, a path prefix for its
// control files: it creates "<prefix>.ready" once it watches, ends when "<prefix>.stop" exists,
// and writes one line per event to "<prefix>.log": "opened NAME after N refusals" when it got a
// file, "released NAME" when it let it go, "left NAME" when a file it had opened is gone from the
// folder (a new file of that name is then new to it), "gone NAME after N refusals" for a file that
// vanished before it could open it.
#include <windows.h>

#include "decimal.h"

static wchar_t folder[600], pattern[620], control[600], readyPath[620], stopPath[620], logPath[620], path[900];
static char line[600];
static HANDLE logFile;

struct Entry {
    wchar_t name[260];
    unsigned refusals;
    bool opened, present;
};
static Entry entries[64];

// One event line; names are ASCII here, so each unit is one byte.
static void Log(const char *what, const wchar_t *name, int refusals)
{
    char *out = line;
    while (*what)
        *out++ = *what++;
    *out++ = ' ';
    for (const wchar_t *n = name; *n && out < line + 500; ++n)
        *out++ = char(*n);
    if (refusals >= 0) {
        lstrcpyA(out, " after ");
        out = Decimal(out + 7, unsigned(refusals));
        lstrcpyA(out, " refusals");
        out += 9;
    }
    *out++ = '\n';
    DWORD written;
    WriteFile(logFile, line, DWORD(out - line), &written, 0);
}

static void Join(wchar_t *out, const wchar_t *a, const wchar_t *b)
{
    lstrcpyW(out, a);
    lstrcatW(out, b);
}

extern "C" void Scan()
{
    DWORD n = GetEnvironmentVariableW(L"SCANNER_FOLDER", folder, 500);
    DWORD c = GetEnvironmentVariableW(L"SCANNER_CONTROL", control, 500);
    if (n == 0 || n >= 500 || c == 0 || c >= 500)
        ExitProcess(2);
    Join(pattern, folder, L"\\*");
    Join(readyPath, control, L".ready");
    Join(stopPath, control, L".stop");
    Join(logPath, control, L".log");
    logFile = CreateFileW(logPath, GENERIC_WRITE, FILE_SHARE_READ, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    if (logFile == INVALID_HANDLE_VALUE)
        ExitProcess(3);

    bool ready = false;
    while (GetFileAttributesW(stopPath) == INVALID_FILE_ATTRIBUTES) {
        for (Entry &e : entries)
            e.present = false;
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW(pattern, &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    continue;
                Entry *free = 0, *known = 0;
                for (Entry &e : entries) {
                    if (e.name[0] && !lstrcmpW(e.name, found.cFileName))
                        known = &e;
                    else if (!e.name[0] && !free)
                        free = &e;
                }
                if (!known && free) {
                    known = free;
                    lstrcpynW(known->name, found.cFileName, 260);
                    known->refusals = 0;
                    known->opened = false;
                }
                if (known)
                    known->present = true;
            } while (FindNextFileW(find, &found));
            FindClose(find);
        }
        for (Entry &e : entries) {
            if (!e.name[0])
                continue;
            if (!e.present) {
                if (e.opened)
                    Log("left", e.name, -1);
                else
                    Log("gone", e.name, int(e.refusals));
                e.name[0] = 0;
                continue;
            }
            if (e.opened)
                continue;
            Join(path, folder, L"\\");
            lstrcatW(path, e.name);
            HANDLE f = CreateFileW(path, GENERIC_READ, 0, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
            if (f == INVALID_HANDLE_VALUE) {
                ++e.refusals;
                continue;
            }
            e.opened = true;
            Log("opened", e.name, int(e.refusals));
            Sleep(300);
            CloseHandle(f);
            Log("released", e.name, -1);
        }
        if (!ready) {
            CloseHandle(CreateFileW(readyPath, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0));
            ready = true;
        }
    }
    CloseHandle(logFile);
    ExitProcess(0);
}
