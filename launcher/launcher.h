// The launcher's routines and static buffers, shared by launcher.cpp and its host tests.
#pragma once
#include "win32.h"

extern char16_t DocumentPath[1088];
extern char16_t BrowserPath[600];
extern char16_t BrowserArguments[2400];

// The page document as the build cut it: every byte but the last 16, then the closing tail.
extern "C" const char PageBody[];
extern "C" const char PageTail[16];

extern "C" __attribute__((noreturn)) void RunLauncher();
__attribute__((noreturn)) void FailWithMessage(const char16_t *message);
void MarkForDeletion(HANDLE file);
void WriteAllOrFail(HANDLE file, const void *bytes, DWORD count);
void InstallPage();
void BuildBrowserArguments();
bool TryBrowser(const char16_t *candidate);
