// Test double of the fifteen imports: each call that reaches the system is logged with its
// arguments and answered from the script in `world`; file creation, writes, renames and deletions
// go to an in-memory file system with Windows' rules for a file opened without sharing. The string
// helpers (lstrcatW, lstrcpyW) only do their work: how the launcher assembles a string is its own
// affair, and the log shows each string where it reaches the system.
#include "win32_double.h"

#include <cstdio>

Win32Double world;

namespace {

// The one file handle the double hands out, what it was opened for, the path it refers to now
// (which a rename through it changes) and whether the file goes when it is closed.
HANDLE const FileHandle = reinterpret_cast<HANDLE>(INT_PTR(0x4d2));
DWORD openAccess;
std::u16string openPath;
bool deleteOnClose;

std::string Hex(unsigned long long value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", value);
  return text;
}

// Pointers are logged by the name of what they point into, so logs read the same on every run.
std::string Name(const void *pointer) {
  struct Region { const char *name; const void *start; size_t size; };
  const Region regions[] = {
    {"DocumentPath", DocumentPath, sizeof DocumentPath},
    {"BrowserPath", BrowserPath, sizeof BrowserPath},
    {"BrowserArguments", BrowserArguments, sizeof BrowserArguments},
  };
  if (!pointer) return "null";
  if (pointer == PageBody) return "PageBody";
  if (pointer == PageTail) return "PageTail";
  if (pointer == FileHandle) return "file";
  for (const Region &r : regions) {
    const char *p = static_cast<const char *>(pointer), *start = static_cast<const char *>(r.start);
    if (p >= start && p < start + r.size) {
      size_t units = (p - start) / 2;
      return units ? std::string(r.name) + "+" + std::to_string(units) : r.name;
    }
  }
  return Hex(reinterpret_cast<unsigned long long>(pointer));
}

std::string Text(const char16_t *text) {
  return text ? "\"" + Utf8(text) + "\"" : "null";
}

// The file under the handle goes now if it was marked for deletion.
void Close() {
  if (deleteOnClose) {
    world.files.erase(openPath);
    world.entries.erase(openPath);
  }
  openPath.clear();
  deleteOnClose = false;
}

// A kill ends the process where the system does: its handle is closed, and nothing else happens.
void Log(std::string call) {
  world.log.push_back(std::move(call));
  if (world.log.size() == world.killAtCall) {
    if (!openPath.empty()) Close();
    throw ProcessKilled{};
  }
}

void Put(const std::u16string &path, const std::string &content) {
  world.entries[path] = FileAttributeNormal;
  world.files[path] = content;
  world.held[path].push_back(content);
}

}  // namespace

std::string Utf8(const std::u16string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned c = text[i];
    if (c >= 0xd800 && c < 0xdc00 && i + 1 < text.size() && text[i + 1] >= 0xdc00 && text[i + 1] < 0xe000)
      c = 0x10000 + ((c - 0xd800) << 10) + (text[++i] - 0xdc00);
    else if (c >= 0xd800 && c < 0xe000) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", c);
      out += escape;
      continue;
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xc0 | c >> 6);
      out += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
      out += char(0xe0 | c >> 12);
      out += char(0x80 | (c >> 6 & 0x3f));
      out += char(0x80 | (c & 0x3f));
    } else {
      out += char(0xf0 | c >> 18);
      out += char(0x80 | (c >> 12 & 0x3f));
      out += char(0x80 | (c >> 6 & 0x3f));
      out += char(0x80 | (c & 0x3f));
    }
  }
  return out;
}

extern "C" {

BOOL CloseHandle(HANDLE object) {
  Log("CloseHandle(" + Name(object) + ")");
  if (object != FileHandle || openPath.empty()) return 0;
  Close();
  return 1;
}

BOOL CreateDirectoryW(const char16_t *path, void *security) {
  Log("CreateDirectoryW(" + Text(path) + ", " + Name(security) + ")");
  if (world.entries.count(path)) return 0;
  world.entries[path] = FileAttributeDirectory;
  return 1;
}

HANDLE CreateFileW(const char16_t *path, DWORD access, DWORD share, void *security, DWORD disposition, DWORD flags,
                   HANDLE templateFile) {
  Log("CreateFileW(" + Text(path) + ", " + Hex(access) + ", " + std::to_string(share) + ", " + Name(security) + ", " +
      std::to_string(disposition) + ", " + Hex(flags) + ", " + Name(templateFile) + ")");
  // CREATE_NEW refuses any existing name; CREATE_ALWAYS empties an existing file but, as on
  // Windows, cannot open a folder for writing.
  auto entry = world.entries.find(path);
  bool exists = entry != world.entries.end();
  if (world.createFails || (exists && (disposition != CREATE_ALWAYS || entry->second & FileAttributeDirectory)))
    return INVALID_HANDLE_VALUE;
  Put(path, "");
  openPath = path;
  openAccess = access;
  deleteOnClose = false;
  return FileHandle;
}

// The end of the process closes what is still open.
void ExitProcess(UINT exitCode) {
  Log("ExitProcess(" + std::to_string(exitCode) + ")");
  if (!openPath.empty()) Close();
  throw ProcessExit{exitCode};
}

// Windows semantics: %NAME% is replaced when NAME is set and left as it is otherwise; the result
// counts the terminating null, and is the size needed (with nothing usable written) when the
// destination is too small.
DWORD ExpandEnvironmentStringsW(const char16_t *source, char16_t *destination, DWORD size) {
  Log("ExpandEnvironmentStringsW(" + Text(source) + ", " + Name(destination) + ", " + std::to_string(size) + ")");
  std::u16string in = source, out;
  for (const std::u16string &failing : world.failingExpansions)
    if (in == failing) return 0;
  for (size_t i = 0; i < in.size();) {
    size_t end = in[i] == u'%' ? in.find(u'%', i + 1) : std::u16string::npos;
    auto value = end == std::u16string::npos ? world.environment.end() : world.environment.find(in.substr(i + 1, end - i - 1));
    if (value != world.environment.end()) {
      out += value->second;
      i = end + 1;
    } else {
      out += in[i++];
    }
  }
  DWORD needed = DWORD(out.size() + 1);
  if (needed <= size) std::copy(out.c_str(), out.c_str() + needed, destination);
  return needed;
}

DWORD GetCurrentProcessId() {
  Log("GetCurrentProcessId()");
  return world.processId;
}

DWORD GetFileAttributesW(const char16_t *path) {
  Log("GetFileAttributesW(" + Text(path) + ")");
  auto entry = world.entries.find(path);
  return entry == world.entries.end() ? INVALID_FILE_ATTRIBUTES : entry->second;
}

char16_t *lstrcatW(char16_t *destination, const char16_t *source) {
  std::u16string joined = std::u16string(destination) + source;
  std::copy(joined.c_str(), joined.c_str() + joined.size() + 1, destination);
  return destination;
}

char16_t *lstrcpyW(char16_t *destination, const char16_t *source) {
  std::u16string text = source;
  std::copy(text.c_str(), text.c_str() + text.size() + 1, destination);
  return destination;
}

int MessageBoxW(HWND owner, const char16_t *text, const char16_t *caption, UINT type) {
  Log("MessageBoxW(" + Name(owner) + ", " + Text(text) + ", " + Text(caption) + ", " + Hex(type) + ")");
  return 1;
}

BOOL SetDefaultDllDirectories(DWORD flags) {
  Log("SetDefaultDllDirectories(" + Hex(flags) + ")");
  return world.dllDirectoriesResult;
}

// Renames and deletions through the handle need it opened with DELETE access. A rename without
// ReplaceIfExists is refused by an existing target name; afterwards the handle refers to the file
// under its new name. Marking for deletion takes effect when the handle is closed.
BOOL SetFileInformationByHandle(HANDLE file, int infoClass, void *info, DWORD size) {
  std::string call = "SetFileInformationByHandle(" + Name(file) + ", ";
  if (infoClass == FileRenameInfo) {
    const FILE_RENAME_INFO *rename = static_cast<const FILE_RENAME_INFO *>(info);
    call += "FileRenameInfo, " + Name(info) + " {ReplaceIfExists=" + std::to_string(rename->ReplaceIfExists) +
            ", RootDirectory=" + Name(rename->RootDirectory) + ", FileNameLength=" +
            std::to_string(rename->FileNameLength) + ", FileName=" + Text(rename->FileName) + "}";
  } else if (infoClass == FileDispositionInfo) {
    call += "FileDispositionInfo, {DeleteFile=" +
            std::to_string(static_cast<const FILE_DISPOSITION_INFO *>(info)->DeleteFile) + "}";
  } else {
    call += std::to_string(infoClass) + ", " + Name(info);
  }
  Log(call + ", " + std::to_string(size) + ")");
  if (file != FileHandle || openPath.empty() || !(openAccess & DELETE)) return 0;
  if (infoClass == FileDispositionInfo) {
    if (size < sizeof(FILE_DISPOSITION_INFO)) return 0;
    deleteOnClose = static_cast<const FILE_DISPOSITION_INFO *>(info)->DeleteFile;
    return 1;
  }
  if (infoClass != FileRenameInfo) return 0;
  for (const auto &arrival : world.appearBeforeRename) Put(arrival.first, arrival.second);
  const FILE_RENAME_INFO *rename = static_cast<const FILE_RENAME_INFO *>(info);
  size_t units = rename->FileNameLength / 2;
  if (size < __builtin_offsetof(FILE_RENAME_INFO, FileName) + rename->FileNameLength ||
      std::u16string(rename->FileName).size() != units || rename->RootDirectory)
    return 0;
  std::u16string target(rename->FileName, units);
  if (world.renameFails || deleteOnClose || (world.entries.count(target) && !rename->ReplaceIfExists)) return 0;
  std::string content = world.files[openPath];
  world.files.erase(openPath);
  world.entries.erase(openPath);
  Put(target, content);
  openPath = target;
  return 1;
}

HINSTANCE ShellExecuteW(HWND owner, const char16_t *verb, const char16_t *file, const char16_t *parameters,
                        const char16_t *directory, int show) {
  Log("ShellExecuteW(" + Name(owner) + ", " + Text(verb) + ", " + Text(file) + ", " + Text(parameters) + ", " +
      Text(directory) + ", " + std::to_string(show) + ")");
  auto result = world.shellResults.find(file);
  return reinterpret_cast<HINSTANCE>(result == world.shellResults.end() ? INT_PTR(2) : result->second);
}

HRESULT SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, char16_t *path) {
  Log("SHGetFolderPathW(" + Name(owner) + ", " + Hex(unsigned(folder)) + ", " + Name(token) + ", " +
      std::to_string(flags) + ", " + Name(path) + ")");
  if (world.folderResult == S_OK)
    std::copy(world.profileFolder.c_str(), world.profileFolder.c_str() + world.profileFolder.size() + 1, path);
  return world.folderResult;
}

BOOL WriteFile(HANDLE file, const void *bytes, DWORD count, DWORD *written, void *overlapped) {
  Log("WriteFile(" + Name(file) + ", " + Name(bytes) + ", " + std::to_string(count) + ", " +
      (written ? "written" : "null") + ", " + Name(overlapped) + ")");
  WriteOutcome outcome = world.writeCalls < world.writes.size() ? world.writes[world.writeCalls] : WriteOutcome{};
  ++world.writeCalls;
  DWORD done = outcome.written != WriteOutcome::AllBytes ? outcome.written : outcome.result ? count : 0;
  if (file == FileHandle && done) {
    world.files[openPath].append(static_cast<const char *>(bytes), done);
    world.held[openPath].push_back(world.files[openPath]);
  }
  *written = done;
  return outcome.result;
}

}  // extern "C"
