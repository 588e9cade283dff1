// A library planted beside the launcher under the name of one the process loads: when loaded, it
// leaves "<its own path>.loaded" beside itself, so a test sees that the search reached it.
#include <windows.h>

static wchar_t path[1100];

extern "C" BOOL WINAPI PlantedMain(HINSTANCE self, DWORD reason, void *)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DWORD n = GetModuleFileNameW(self, path, 1024);
        if (n > 0 && n < 1024) {
            lstrcatW(path, L".loaded");
            CloseHandle(CreateFileW(path, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0));
        }
    }
    return TRUE;
}
