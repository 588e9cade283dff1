// The native launcher: installs the carried page document into the profile folder once, then opens it in a browser app window.
#include "launcher.h"
#include "page_name.h"
#include "page_size.h"

// Every string the launcher builds lives here; nothing is allocated. BrowserPath also serves the
// install before any candidate is expanded: first the temporary file's path, then the request that
// renames that file to the page's name, hence its alignment.
char16_t DocumentPath[1088];
alignas(FILE_RENAME_INFO) char16_t BrowserPath[600];
char16_t BrowserArguments[2400];

// The image's load configuration, which the build finds by this name in the link map. Windows 10
// 1607 and later then look for the image's static imports (KERNEL32, SHELL32, USER32) in the
// system folder only: they are resolved before RunLauncher runs, so SetDefaultDllDirectories
// below comes too late for them and for the libraries they pull in (SHELL32's SHLWAPI and SHCORE).
constexpr IMAGE_LOAD_CONFIG_DIRECTORY64 LoadConfiguration() {
  IMAGE_LOAD_CONFIG_DIRECTORY64 config{};
  config.Size = sizeof config;
  config.DependentLoadFlags = WORD(LOAD_LIBRARY_SEARCH_SYSTEM32);
  return config;
}
extern "C" const IMAGE_LOAD_CONFIG_DIRECTORY64 _load_config_used = LoadConfiguration();

namespace {

constexpr char16_t Caption[] = u"Vexmoor RP";
constexpr char16_t FolderName[] = u"\\VexmoorRP-Demo";
constexpr char16_t PageName[] = u"\\" PAGE_FILE_NAME;
constexpr char16_t ProfileMessage[] = u"Не удалось открыть папку профиля.";
constexpr char16_t CreateMessage[] = u"Не удалось создать файл в папке LocalAppData.";
constexpr char16_t WriteMessage[] = u"Не удалось сохранить интерфейс. Проверьте свободное место.";
constexpr char16_t NoBrowserMessage[] = u"Откройте лаунчер в Edge или Chrome.";

constexpr char16_t TemporaryPrefix[] = u"\\.";
constexpr char16_t TemporarySuffix[] = u".tmp";
constexpr char16_t HexDigits[] = u"0123456789abcdef";
constexpr DWORD ProcessIdDigits = 8;
constexpr char16_t *TemporaryPath = BrowserPath;

constexpr char16_t ArgumentsPrefix[] = u"--app=\"file:///";
constexpr char16_t ArgumentsSuffix[] = u"\" --window-size=1280,800";
constexpr char16_t Open[] = u"open";

const char16_t *const BrowserCandidates[] = {
  u"%ProgramFiles(x86)%\\Microsoft\\Edge\\Application\\msedge.exe",
  u"%ProgramFiles%\\Microsoft\\Edge\\Application\\msedge.exe",
  u"%ProgramFiles%\\Google\\Chrome\\Application\\chrome.exe",
  u"%LOCALAPPDATA%\\Google\\Chrome\\Application\\chrome.exe",
};

constexpr DWORD Length(const char16_t *text) {
  DWORD n = 0;
  while (text[n]) ++n;
  return n;
}

// The folder query writes at most MAX_PATH units with its null and the appends are unbounded,
// so these two bounds are why neither the appends nor the escaping test for room. Each unit of
// the path takes at most three in the parameters.
constexpr DWORD LongestDocumentPath = MAX_PATH - 1 + Length(FolderName) + Length(PageName);
static_assert(LongestDocumentPath < sizeof DocumentPath / 2, "DocumentPath bound");
static_assert(Length(ArgumentsPrefix) + 3 * LongestDocumentPath + Length(ArgumentsSuffix) < sizeof BrowserArguments / 2,
              "BrowserArguments bound");
// The temporary file sits in the page's folder under a name shorter than the page's, so where the
// page's path fits the system's path limit the temporary one does too.
constexpr DWORD TemporaryNameLength = Length(TemporaryPrefix) + ProcessIdDigits + Length(TemporarySuffix);
static_assert(TemporaryNameLength <= Length(PageName), "temporary path bound");
// The rename request holds the page's path with its null after the structure's header.
static_assert(__builtin_offsetof(FILE_RENAME_INFO, FileName) + 2 * (LongestDocumentPath + 1) <= sizeof BrowserPath,
              "rename request bound");

}  // namespace

void FailWithMessage(const char16_t *message) {
  MessageBoxW(nullptr, message, Caption, MB_ICONERROR | MB_OK);
  ExitProcess(1);
}

// Marks the file to be deleted when its handle is closed. Through the handle this cannot be refused
// the way a delete by name can be by a program that has opened the file since it was closed.
void MarkForDeletion(HANDLE file) {
  FILE_DISPOSITION_INFO disposition = {1};
  SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// One write of the whole count; a short write fails like any other. The file being written is
// always the temporary one, which goes before the message: nothing else would ever remove it.
void WriteAllOrFail(HANDLE file, const void *bytes, DWORD count) {
  DWORD written = 0;
  if (WriteFile(file, bytes, count, &written, nullptr) && written == count) return;
  MarkForDeletion(file);
  CloseHandle(file);
  FailWithMessage(WriteMessage);
}

// The document goes into a file of this process's own in the page's folder (a dot, the process id
// in hex, ".tmp"), which is renamed to the page's name through the handle it was written through
// and only then closed. Opened without sharing, it cannot be opened by anyone else from its
// creation to its rename (a virus scanner, an indexer, a backup tool), and the page's name only
// ever holds the whole document, whether a launcher is killed half-way or several start at once.
// CREATE_ALWAYS overwrites what a killed launcher of the same id left.
void InstallPage() {
  lstrcpyW(TemporaryPath, DocumentPath);
  char16_t *out = TemporaryPath + Length(DocumentPath) - Length(PageName);
  lstrcpyW(out, TemporaryPrefix);
  out += Length(TemporaryPrefix);
  DWORD id = GetCurrentProcessId();
  for (DWORD i = 0; i < ProcessIdDigits; ++i) out[i] = HexDigits[id >> (28 - 4 * i) & 15];
  lstrcpyW(out + ProcessIdDigits, TemporarySuffix);

  HANDLE file = CreateFileW(TemporaryPath, GENERIC_WRITE | DELETE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) FailWithMessage(CreateMessage);
  WriteAllOrFail(file, PageBody, PAGE_BODY_SIZE);
  WriteAllOrFail(file, PageTail, sizeof PageTail);

  // The temporary path has served; the rename request takes its place. It never replaces a file.
  FILE_RENAME_INFO *rename = reinterpret_cast<FILE_RENAME_INFO *>(BrowserPath);
  rename->ReplaceIfExists = 0;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = 2 * Length(DocumentPath);
  lstrcpyW(rename->FileName, DocumentPath);
  if (SetFileInformationByHandle(file, FileRenameInfo, rename, sizeof *rename + rename->FileNameLength)) {
    CloseHandle(file);
    return;
  }

  // The rename refuses an existing name. A page there now was put in place whole by another
  // launcher and is used as found; with nothing there the page cannot be made.
  MarkForDeletion(file);
  CloseHandle(file);
  if (GetFileAttributesW(DocumentPath) == INVALID_FILE_ATTRIBUTES) FailWithMessage(CreateMessage);
}

// Each unit of the path on its own: space, # and % as %20, %23 and %25 (the unit plus 16 is the
// digit), backslash as slash, everything else (non-ASCII and lone surrogates included) unchanged.
void BuildBrowserArguments() {
  lstrcpyW(BrowserArguments, ArgumentsPrefix);
  char16_t *out = BrowserArguments + Length(ArgumentsPrefix);
  for (const char16_t *in = DocumentPath; *in; ++in) {
    char16_t unit = *in;
    if (unit == u' ' || unit == u'#' || unit == u'%') {
      out[0] = u'%';
      out[1] = u'2';
      out[2] = char16_t(unit + 16);
      out += 3;
    } else {
      *out++ = unit == u'\\' ? u'/' : unit;
    }
  }
  lstrcpyW(out, ArgumentsSuffix);
}

// The returned count includes the null; above the buffer size it is the size that would have been
// needed and the buffer holds nothing usable.
bool TryBrowser(const char16_t *candidate) {
  DWORD n = ExpandEnvironmentStringsW(candidate, BrowserPath, sizeof BrowserPath / 2);
  if (n == 0 || n > sizeof BrowserPath / 2) return false;
  if (GetFileAttributesW(BrowserPath) == INVALID_FILE_ATTRIBUTES) return false;
  INT_PTR started = INT_PTR(ShellExecuteW(nullptr, Open, BrowserPath, BrowserArguments, nullptr, SW_SHOWNORMAL));
  return started > 32;
}

extern "C" void RunLauncher() {
  // Libraries loaded from here on (the shell's and the message box's own) come from the system
  // folder only, never from the folder the exe was started from. A static import: a system
  // without it (Windows 7 without update KB2533623) refuses to start the exe at all, so wherever
  // this runs the call exists, and with this one valid flag it does not fail. Its result is
  // therefore not looked at.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, DocumentPath) != S_OK)
    FailWithMessage(ProfileMessage);
  lstrcatW(DocumentPath, FolderName);
  // Usually the folder exists already; one that cannot be made shows up as the create failure.
  CreateDirectoryW(DocumentPath, nullptr);
  lstrcatW(DocumentPath, PageName);

  // Whatever is there under the page's name (even a folder) counts as installed.
  if (GetFileAttributesW(DocumentPath) == INVALID_FILE_ATTRIBUTES) InstallPage();

  BuildBrowserArguments();
  for (const char16_t *candidate : BrowserCandidates)
    if (TryBrowser(candidate)) ExitProcess(0);

  // No browser of the list: the plain path to whatever the shell opens .html with.
  if (INT_PTR(ShellExecuteW(nullptr, Open, DocumentPath, nullptr, nullptr, SW_SHOWNORMAL)) <= 32)
    FailWithMessage(NoBrowserMessage);
  ExitProcess(0);
}
