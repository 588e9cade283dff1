// A stand-in launcher that fails at once with exit code 3, a code the real launcher never uses:
// a script that then reports 3 took the code from the process it ran.
#include <windows.h>

extern "C" void ExitAtOnce()
{
    ExitProcess(3);
}
