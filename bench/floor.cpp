// Floor for the launcher benchmark: an image of the launcher's own kind and size that loads its
// three DLLs and does the one thing a warm start cannot skip, handing the stand-in browser to
// ShellExecuteW; no runtime. It is linked with the launcher's page data and resources (icons and
// manifest) in the launcher's section layout, so the loader maps as much and builds the same
// activation context.
#include <windows.h>

#include "page_name.h"

extern "C" const char PageBody[];

// Never set: the guarded call keeps USER32 in the import table, so the loader maps it, and keeps
// the page data in the image. The page's address in a table gives the image a base relocation to
// apply, as the launcher's candidate table does.
static volatile int neverSet;
static const char *const pageTable[] = {PageBody, ""};

extern "C" void StartBrowser()
{
    if (neverSet)
        MessageBoxA(0, pageTable[neverSet & 1], "", 0);
    // The parameters have the shape and length of the launcher's for a default profile.
    ShellExecuteW(0, L"open", L"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe",
                  L"--app=\"file:///C:/users/root/AppData/Local/VexmoorRP-Demo/" PAGE_FILE_NAME L"\""
                  L" --window-size=1280,800",
                  0, SW_SHOWNORMAL);
    ExitProcess(0);
}
