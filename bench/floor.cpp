// Floor for the launcher benchmark: an image that loads the launcher's three DLLs and does the
// one thing a warm start cannot skip, handing the stand-in browser to ShellExecuteW; no runtime.
#include <windows.h>

// Never set: the guarded call keeps USER32 in the import table, so the loader maps it.
static volatile int neverSet;

extern "C" void StartBrowser()
{
    if (neverSet)
        MessageBoxW(0, L"", L"", 0);
    // The parameters have the shape and length of the launcher's for a default profile.
    ShellExecuteW(0, L"open", L"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe",
                  L"--app=\"file:///C:/users/root/AppData/Local/VexmoorRP-Demo/Launcher-OBT-1.6.2.html\""
                  L" --window-size=1280,800",
                  0, SW_SHOWNORMAL);
    ExitProcess(0);
}
