// Test double of the launcher's fifteen imports: scripted results, a small fake file system, and
// a log of every call that reaches the system, with its arguments (the string helpers are not
// logged).
#pragma once
#include <map>
#include <string>
#include <vector>

#include "launcher.h"

// ExitProcess throws this, so a test sees everything that happened up to the exit.
struct ProcessExit {
  unsigned code;
};

// Thrown in place of the call that Win32Double::killAtCall names: the process ends there with no
// call of its own, and the system closes its handles without deleting anything not yet marked.
struct ProcessKilled {};

// What one WriteFile call does: its result, and how many bytes it wrote (AllBytes: all of them on
// success, none on failure). A full disk shows as a failure after part of the bytes.
struct WriteOutcome {
  static constexpr DWORD AllBytes = ~0u;
  BOOL result = 1;
  DWORD written = AllBytes;
};

constexpr DWORD FileAttributeDirectory = 0x10;
constexpr DWORD FileAttributeNormal = 0x80;

struct Win32Double {
  // The machine as the launcher will find it.
  HRESULT folderResult = S_OK;
  std::u16string profileFolder = u"C:\\Users\\demo\\AppData\\Local";
  std::map<std::u16string, std::u16string> environment = {
    {u"ProgramFiles(x86)", u"C:\\Program Files (x86)"},
    {u"ProgramFiles", u"C:\\Program Files"},
    {u"LOCALAPPDATA", u"C:\\Users\\demo\\AppData\\Local"},
  };
  std::vector<std::u16string> failingExpansions;    // sources whose expansion returns 0
  std::map<std::u16string, DWORD> entries;          // existing paths and their attributes
  std::map<std::u16string, INT_PTR> shellResults;   // ShellExecuteW result by file (default 2)
  bool createFails = false;                         // CreateFileW fails though the name is free
  std::vector<WriteOutcome> writes;                 // WriteFile outcomes in call order (default: all)
  DWORD processId = 0x1a4;
  BOOL dllDirectoriesResult = 1;
  bool renameFails = false;                         // the rename is refused though the target name is free
  // Files that another process puts in place while this one writes: they appear just before its
  // rename runs.
  std::map<std::u16string, std::string> appearBeforeRename;
  size_t killAtCall = 0;                            // 1-based number in the log of the call never made

  // What the launcher did. `files` holds the contents of every file (those it made and those
  // arranged above); `held` every content each path took on, in order, from its creation or
  // arrival by a rename on, so a test can see what a reader could ever have found under a name.
  std::map<std::u16string, std::string> files;
  std::map<std::u16string, std::vector<std::string>> held;
  std::vector<std::string> log;
  size_t writeCalls = 0;
};

extern Win32Double world;

std::string Utf8(const std::u16string &text);  // lone surrogates come out as \uXXXX
