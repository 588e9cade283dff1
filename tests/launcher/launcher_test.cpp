// Scenarios of the launcher's start-up, page installation and browser hand-off, run against the
// test double of its imports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "page_name.h"
#include "page_size.h"
#include "win32_double.h"

namespace {

const std::u16string Folder = u"C:\\Users\\demo\\AppData\\Local\\VexmoorRP-Demo";
const std::u16string PageFile = u"" PAGE_FILE_NAME;
const std::u16string Page = Folder + u"\\" + PageFile;
const std::u16string Temporary = Folder + u"\\.000001a4.tmp";  // the double's process id is 0x1a4
const std::u16string Edge86 = u"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe";
const std::u16string Edge = u"C:\\Program Files\\Microsoft\\Edge\\Application\\msedge.exe";
const std::u16string Chrome = u"C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe";
const std::u16string UserChrome = u"C:\\Users\\demo\\AppData\\Local\\Google\\Chrome\\Application\\chrome.exe";
const std::u16string Candidates[] = {
  u"%ProgramFiles(x86)%\\Microsoft\\Edge\\Application\\msedge.exe",
  u"%ProgramFiles%\\Microsoft\\Edge\\Application\\msedge.exe",
  u"%ProgramFiles%\\Google\\Chrome\\Application\\chrome.exe",
  u"%LOCALAPPDATA%\\Google\\Chrome\\Application\\chrome.exe",
};
const std::string Arguments =
  R"(--app="file:///C:/Users/demo/AppData/Local/VexmoorRP-Demo/)" PAGE_FILE_NAME R"(" --window-size=1280,800)";

const char ProfileMessage[] = "Не удалось открыть папку профиля.";
const char CreateMessage[] = "Не удалось создать файл в папке LocalAppData.";
const char WriteMessage[] = "Не удалось сохранить интерфейс. Проверьте свободное место.";
const char NoBrowserMessage[] = "Откройте лаунчер в Edge или Chrome.";

std::string Quoted(const std::u16string &text) { return "\"" + Utf8(text) + "\""; }
std::string Quoted(const std::string &text) { return "\"" + text + "\""; }

std::string ErrorBox(const char *message) {
  return std::string("MessageBoxW(null, \"") + message + "\", \"Vexmoor RP\", 0x10)";
}

std::string Start(const std::u16string &browser) {
  return "ShellExecuteW(null, \"open\", " + Quoted(browser) + ", " + Quoted(Arguments) + ", null, 1)";
}

// The rename request through the handle: no replacing, no root folder, the full target path; the
// structure's 24 bytes hold the path's null.
std::string Rename(const std::u16string &target) {
  return "SetFileInformationByHandle(file, FileRenameInfo, BrowserPath {ReplaceIfExists=0, RootDirectory=null, "
         "FileNameLength=" + std::to_string(2 * target.size()) + ", FileName=" + Quoted(target) + "}, " +
         std::to_string(24 + 2 * target.size()) + ")";
}

const char MarkForDeletion[] = "SetFileInformationByHandle(file, FileDispositionInfo, {DeleteFile=1}, 1)";

// The hand-off on a default profile with Edge at candidate 1: the one candidate tried, the start
// with the parameters and the exit.
std::vector<std::string> HandOffToEdge86() {
  return {
    "ExpandEnvironmentStringsW(" + Quoted(Candidates[0]) + ", BrowserPath, 600)",
    "GetFileAttributesW(" + Quoted(Edge86) + ")",
    Start(Edge86),
    "ExitProcess(0)",
  };
}

// The install on a default profile once the page was found missing: the process id for the
// temporary name, the file made, both writes, the rename through the handle, the close.
std::vector<std::string> InstallCalls(const std::u16string &temporary = Temporary) {
  return {
    "GetCurrentProcessId()",
    "CreateFileW(" + Quoted(temporary) + ", 0x40010000, 0, null, 2, 0x80, null)",
    "WriteFile(file, PageBody, " + std::to_string(PAGE_BODY_SIZE) + ", written, null)",
    "WriteFile(file, PageTail, 16, written, null)",
    Rename(Page),
    "CloseHandle(file)",
  };
}

std::string ReadDocument() {
  std::ifstream in(PAGE_HTML, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Launcher : public ::testing::Test {
protected:
  void SetUp() override {
    world = Win32Double{};
    std::memset(DocumentPath, 0, sizeof DocumentPath);
    std::memset(BrowserPath, 0, sizeof BrowserPath);
    std::memset(BrowserArguments, 0, sizeof BrowserArguments);
  }

  // Runs the entry routine to its ExitProcess and returns the exit code. Whatever the run, its
  // first call narrows the library search to the system folder.
  static unsigned Run() {
    unsigned code = ~0u;
    try {
      RunLauncher();
    } catch (const ProcessExit &exit) {
      code = exit.code;
    }
    EXPECT_EQ(world.log.empty() ? "" : world.log.front(), "SetDefaultDllDirectories(0x800)");
    return code;
  }

  // What the page's folder holds, by name.
  static std::vector<std::u16string> FolderListing() {
    std::vector<std::u16string> names;
    for (const auto &entry : world.entries)
      if (entry.first.compare(0, Folder.size() + 1, Folder + u"\\") == 0) names.push_back(entry.first.substr(Folder.size() + 1));
    return names;
  }

  // Whether the page's name ever held anything but the whole document.
  static bool PageOnlyEverHeldTheDocument() {
    static const std::string document = ReadDocument();
    for (const std::string &content : world.held[Page])
      if (content != document) return false;
    return true;
  }

  // The last calls of the log.
  static std::vector<std::string> LastCalls(size_t count) {
    return std::vector<std::string>(world.log.end() - std::min(count, world.log.size()), world.log.end());
  }

  static void Installed() { world.entries[Page] = FileAttributeNormal; }

  // The calls of one function, in order.
  static std::vector<std::string> Calls(const std::string &function) {
    std::vector<std::string> calls;
    for (const std::string &call : world.log)
      if (call.compare(0, function.size() + 1, function + "(") == 0) calls.push_back(call);
    return calls;
  }

  // The log from the first call of `function` on.
  static std::vector<std::string> LogFrom(const std::string &function) {
    for (size_t i = 0; i < world.log.size(); ++i)
      if (world.log[i].compare(0, function.size() + 1, function + "(") == 0)
        return std::vector<std::string>(world.log.begin() + i, world.log.end());
    return {};
  }

  static std::u16string Arguments16() { return BrowserArguments; }
};

// Installation

// The document goes into a file of this process's own in the page's folder, written and renamed
// to the page's name through the one handle, then closed: the page's name never holds a partial
// page, and nobody else can open the file between the writes and the rename.
TEST_F(Launcher, FirstStartInstallsTheDocumentAndStartsEdge) {
  world.entries[Edge86] = FileAttributeNormal;
  world.shellResults[Edge86] = 42;
  world.dllDirectoriesResult = 0;  // its result is not looked at

  EXPECT_EQ(Run(), 0u);
  std::vector<std::string> expected{
    "SetDefaultDllDirectories(0x800)",
    "SHGetFolderPathW(null, 0x1c, null, 0, DocumentPath)",
    "CreateDirectoryW(" + Quoted(Folder) + ", null)",
    "GetFileAttributesW(" + Quoted(Page) + ")",
  };
  for (const std::string &call : InstallCalls()) expected.push_back(call);
  for (const std::string &call : HandOffToEdge86()) expected.push_back(call);
  EXPECT_EQ(world.log, expected);
  std::string document = ReadDocument();
  ASSERT_GT(document.size(), 16u);
  EXPECT_EQ(world.files[Page], document);
  EXPECT_EQ(document.substr(document.size() - 16), "</script></html>");
  EXPECT_TRUE(PageOnlyEverHeldTheDocument());
  EXPECT_EQ(FolderListing(), std::vector<std::u16string>{PageFile});
}

// The process id as eight hex digits makes the name unique among running launchers.
TEST_F(Launcher, TemporaryNameCarriesTheProcessId) {
  struct { DWORD id; const char16_t *digits; } cases[] = {{0x4, u"00000004"}, {0x1a4, u"000001a4"}, {0xfedcba98, u"fedcba98"}};
  for (auto c : cases) {
    SetUp();
    world.processId = c.id;
    world.entries[Edge86] = FileAttributeNormal;
    world.shellResults[Edge86] = 42;

    EXPECT_EQ(Run(), 0u) << Utf8(c.digits);
    EXPECT_EQ(Calls("CreateFileW"), std::vector<std::string>{
      "CreateFileW(" + Quoted(Folder + u"\\." + c.digits + u".tmp") + ", 0x40010000, 0, null, 2, 0x80, null)"}) << Utf8(c.digits);
    EXPECT_EQ(FolderListing(), std::vector<std::u16string>{PageFile}) << Utf8(c.digits);
  }
}

// A launcher killed before its rename leaves its temporary file. One of the same process id is
// simply overwritten; another's is none of this launcher's business.
TEST_F(Launcher, StaleTemporaryFileOfTheSameIdIsOverwritten) {
  const std::u16string otherTemporary = Folder + u"\\.00000abc.tmp";
  for (const std::u16string &stale : {Temporary, otherTemporary}) {
    world.entries[stale] = FileAttributeNormal;
    world.files[stale] = "<!doctype html><html lang=\"ru\"><head>";
  }
  world.entries[Edge86] = FileAttributeNormal;
  world.shellResults[Edge86] = 42;

  EXPECT_EQ(Run(), 0u);
  EXPECT_EQ(world.files[Page], ReadDocument());
  EXPECT_TRUE(PageOnlyEverHeldTheDocument());
  EXPECT_EQ(FolderListing(), (std::vector<std::u16string>{u".00000abc.tmp", PageFile}));
}

// A kill at any call of the install, before it is made: the page's name holds nothing or the whole
// document, and at most the killed launcher's temporary file is left beside it. The next launcher
// (another process id) then starts the browser on the whole page and leaves no file of its own.
TEST_F(Launcher, KillAtAnyStepOfTheInstallLeavesNoPartialPage) {
  world.entries[Edge86] = FileAttributeNormal;
  world.shellResults[Edge86] = 42;
  Run();
  const std::vector<std::string> reference = world.log;
  size_t first = std::find(reference.begin(), reference.end(), InstallCalls().front()) - reference.begin();
  size_t last = std::find(reference.begin(), reference.end(), "CloseHandle(file)") - reference.begin();
  ASSERT_LT(last, reference.size());
  for (size_t at = first; at <= last + 1; ++at) {
    SetUp();
    world.entries[Edge86] = FileAttributeNormal;
    world.shellResults[Edge86] = 42;
    world.killAtCall = at + 1;
    EXPECT_THROW(RunLauncher(), ProcessKilled) << reference[at];
    std::vector<std::u16string> left = FolderListing();
    EXPECT_TRUE(PageOnlyEverHeldTheDocument()) << reference[at];

    world.killAtCall = 0;
    world.processId = 0x2b8;
    world.log.clear();
    EXPECT_EQ(Run(), 0u) << reference[at];
    EXPECT_EQ(world.files[Page], ReadDocument()) << reference[at];
    EXPECT_TRUE(PageOnlyEverHeldTheDocument()) << reference[at];
    EXPECT_EQ(Calls("ShellExecuteW"), std::vector<std::string>{Start(Edge86)}) << reference[at];
    std::vector<std::u16string> listing = FolderListing();
    listing.erase(std::remove(listing.begin(), listing.end(), u".000001a4.tmp"), listing.end());
    EXPECT_EQ(listing, std::vector<std::u16string>{PageFile}) << reference[at];
    EXPECT_LE(left.size(), 1u) << reference[at];
  }
}

// Anything under the page's name counts as installed, whatever it is.
TEST_F(Launcher, PresentPageOrFolderOfThatNameWritesNothing) {
  for (DWORD attributes : {FileAttributeNormal, FileAttributeDirectory, DWORD(0x1)}) {
    SetUp();
    world.entries[Page] = attributes;
    world.entries[Edge86] = FileAttributeNormal;
    world.shellResults[Edge86] = 42;

    EXPECT_EQ(Run(), 0u) << attributes;
    EXPECT_TRUE(Calls("CreateFileW").empty()) << attributes;
    EXPECT_TRUE(Calls("WriteFile").empty()) << attributes;
    EXPECT_TRUE(Calls("SetFileInformationByHandle").empty()) << attributes;
    EXPECT_TRUE(world.files.empty()) << attributes;
    EXPECT_EQ(Calls("ShellExecuteW"), std::vector<std::string>{Start(Edge86)}) << attributes;
  }
}

// Failures that stop the launcher: one error box, exit 1, and nothing after the failing step.
struct Failure {
  const char *name;
  void (*arrange)();
  const char *message;
  const char *lastCallBefore;
};

const Failure Failures[] = {
  {"folder query error", [] { world.folderResult = HRESULT(0x80004005); }, ProfileMessage, "SHGetFolderPathW"},
  {"folder query S_FALSE", [] { world.folderResult = 1; }, ProfileMessage, "SHGetFolderPathW"},
  {"temporary file cannot be created", [] { world.createFails = true; }, CreateMessage, "CreateFileW"},
};

TEST_F(Launcher, FailuresShowTheirMessageAndExitOne) {
  for (const Failure &failure : Failures) {
    SetUp();
    world.entries[Edge86] = FileAttributeNormal;
    world.shellResults[Edge86] = 42;
    failure.arrange();

    EXPECT_EQ(Run(), 1u) << failure.name;
    std::vector<std::string> tail = LogFrom(failure.lastCallBefore);
    ASSERT_EQ(tail.size(), 3u) << failure.name;
    EXPECT_EQ(tail[1], ErrorBox(failure.message)) << failure.name;
    EXPECT_EQ(tail[2], "ExitProcess(1)") << failure.name;
    EXPECT_TRUE(world.files.empty()) << failure.name;
    EXPECT_TRUE(FolderListing().empty()) << failure.name;
  }
}

// A folder that cannot be made fails without a word; the file creation then reports it.
TEST_F(Launcher, FolderThatCannotBeMadeShowsAsTheCreateFailure) {
  world.entries[Folder] = FileAttributeNormal;  // a file holds the folder's name
  world.createFails = true;

  EXPECT_EQ(Run(), 1u);
  EXPECT_EQ(LogFrom("CreateDirectoryW"), (std::vector<std::string>{
    "CreateDirectoryW(" + Quoted(Folder) + ", null)",
    "GetFileAttributesW(" + Quoted(Page) + ")",
    InstallCalls()[0],
    InstallCalls()[1],
    ErrorBox(CreateMessage),
    "ExitProcess(1)",
  }));
}

// A write that fails or falls short: no second write, the file is marked for deletion through its
// handle and closed, which removes it, then the write message and exit 1. The page's name was
// never touched.
struct BadWrite {
  const char *name;
  std::vector<WriteOutcome> writes;
  size_t writesMade;
};

const BadWrite BadWrites[] = {
  {"body fails", {{0, WriteOutcome::AllBytes}}, 1},
  {"body fails after part of it", {{0, 4096}}, 1},
  {"body falls short", {{1, PAGE_BODY_SIZE - 1}}, 1},
  {"body writes nothing", {{1, 0}}, 1},
  {"tail fails", {{}, {0, WriteOutcome::AllBytes}}, 2},
  {"tail falls short", {{}, {1, 15}}, 2},
};

TEST_F(Launcher, BadWriteRemovesTheTemporaryFile) {
  for (const BadWrite &bad : BadWrites) {
    SetUp();
    world.writes = bad.writes;
    world.entries[Edge86] = FileAttributeNormal;

    EXPECT_EQ(Run(), 1u) << bad.name;
    EXPECT_EQ(world.writeCalls, bad.writesMade) << bad.name;
    std::vector<std::string> tail = LogFrom("WriteFile");
    tail.erase(tail.begin(), tail.begin() + bad.writesMade);
    EXPECT_EQ(tail, (std::vector<std::string>{
      MarkForDeletion,
      "CloseHandle(file)",
      ErrorBox(WriteMessage),
      "ExitProcess(1)",
    })) << bad.name;
    EXPECT_EQ(world.held.count(Page), 0u) << bad.name;
    EXPECT_TRUE(FolderListing().empty()) << bad.name;
  }
}

// The rename is refused. When the page's name now exists (another launcher got there first; the
// rename never replaces it) that page is used as found: the hand-off, exit 0, no message. When
// nothing bears the name, the create message and exit 1. The temporary file goes either way,
// marked for deletion through its handle before the close.
TEST_F(Launcher, RefusedRenameUsesAPageThatAppearedOrReportsTheCreateFailure) {
  struct {
    const char *name;
    void (*arrange)();
    std::vector<std::string> after;  // the calls after the close
    bool handsOff;                   // then the hand-off to Edge follows
    std::vector<std::u16string> listing;
  } cases[] = {
    {"another launcher installed the page meanwhile", [] { world.appearBeforeRename[Page] = ReadDocument(); },
     {"GetFileAttributesW(" + Quoted(Page) + ")"}, true,
     {PageFile}},
    {"a page of other content appeared meanwhile", [] { world.appearBeforeRename[Page] = "edited"; },
     {"GetFileAttributesW(" + Quoted(Page) + ")"}, true,
     {PageFile}},
    {"rename refused with the name still free", [] { world.renameFails = true; },
     {"GetFileAttributesW(" + Quoted(Page) + ")", ErrorBox(CreateMessage), "ExitProcess(1)"}, false,
     {}},
  };
  for (const auto &c : cases) {
    SetUp();
    world.entries[Edge86] = FileAttributeNormal;
    world.shellResults[Edge86] = 42;
    c.arrange();
    std::string arrived = world.appearBeforeRename.count(Page) ? world.appearBeforeRename[Page] : "";

    EXPECT_EQ(Run(), c.handsOff ? 0u : 1u) << c.name;
    std::vector<std::string> expected{Rename(Page), MarkForDeletion, "CloseHandle(file)"};
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    if (c.handsOff)
      for (const std::string &call : HandOffToEdge86()) expected.push_back(call);
    EXPECT_EQ(LogFrom("SetFileInformationByHandle"), expected) << c.name;
    // What was under the page's name is left as it came, and nothing of this launcher's is left.
    EXPECT_EQ(world.held[Page], arrived.empty() ? std::vector<std::string>{} : std::vector<std::string>{arrived}) << c.name;
    EXPECT_EQ(FolderListing(), c.listing) << c.name;
  }
}

// Browser hand-off: the parameters

struct Escape {
  const char *name;
  std::u16string profile;
  std::u16string url;  // what follows file:/// for that profile folder
};

const Escape Escapes[] = {
  {"plain path changes only in its backslashes", u"C:\\Users\\demo\\AppData\\Local", u"C:/Users/demo/AppData/Local"},
  {"example path", u"C:\\Users\\demo user\\AppData\\Local", u"C:/Users/demo%20user/AppData/Local"},
  {"number sign", u"C:\\Users\\a#b", u"C:/Users/a%23b"},
  {"percent sign", u"C:\\Users\\100%\\x", u"C:/Users/100%25/x"},
  {"escapes side by side", u"C:\\ #% #%", u"C:/%20%23%25%20%23%25"},
  {"other punctuation unchanged", u"C:\\a&b+c;d'e(f)!~", u"C:/a&b+c;d'e(f)!~"},
  {"Cyrillic unchanged", u"C:\\Users\\Дима", u"C:/Users/Дима"},
  {"lone high surrogate", std::u16string(u"C:\\a") + char16_t(0xd800) + u"b", std::u16string(u"C:/a") + char16_t(0xd800) + u"b"},
  {"lone low surrogate", std::u16string(u"C:\\") + char16_t(0xdfff), std::u16string(u"C:/") + char16_t(0xdfff)},
  {"surrogate pair unchanged", u"C:\\😀", u"C:/😀"},
  {"network share: five slashes after file:", u"\\\\server\\share\\demo", u"//server/share/demo"},
};

TEST_F(Launcher, EscapingOfTheInstalledPagePath) {
  for (const Escape &escape : Escapes) {
    SetUp();
    world.profileFolder = escape.profile;
    world.entries[escape.profile + u"\\VexmoorRP-Demo\\" + PageFile] = FileAttributeNormal;

    Run();
    EXPECT_EQ(Arguments16(), u"--app=\"file:///" + escape.url + u"/VexmoorRP-Demo/" + PageFile + u"\" --window-size=1280,800")
      << escape.name;
  }
}

TEST_F(Launcher, LongestProfilePathFits) {
  // 259 units, the most the folder query writes before its null, with every unit escaped that can be.
  std::u16string profile = u"C:\\";
  while (profile.size() < 259) profile += u"# %";
  profile.resize(259);
  world.profileFolder = profile;
  world.entries[Edge86] = FileAttributeNormal;
  world.shellResults[Edge86] = 42;

  EXPECT_EQ(Run(), 0u);
  std::u16string folder = profile + u"\\VexmoorRP-Demo", page = folder + u"\\" + PageFile;
  EXPECT_EQ(std::u16string(DocumentPath), page);
  // The temporary file's path, in BrowserPath before any candidate is expanded, is shorter than
  // the page's; the rename request after it holds the page's whole path.
  std::u16string temporary = folder + u"\\.000001a4.tmp";
  EXPECT_LT(temporary.size(), page.size());
  EXPECT_EQ(Calls("CreateFileW"), std::vector<std::string>{
    "CreateFileW(" + Quoted(temporary) + ", 0x40010000, 0, null, 2, 0x80, null)"});
  EXPECT_EQ(Calls("SetFileInformationByHandle"), std::vector<std::string>{Rename(page)});
  EXPECT_EQ(world.files.count(page), 1u);
  std::u16string url;
  for (char16_t unit : std::u16string(DocumentPath))
    url += unit == u'#' ? u"%23" : unit == u'%' ? u"%25" : unit == u' ' ? u"%20" : unit == u'\\' ? u"/" : std::u16string(1, unit);
  std::u16string expected = u"--app=\"file:///" + url + u"\" --window-size=1280,800";
  EXPECT_EQ(Arguments16(), expected);
  // prefix, "C:/", the escapes, the folder and the page's name, suffix
  EXPECT_EQ(Arguments16().size(), 15 + 3 + 3 * 256 + 16 + PageFile.size() + 24);
}

// Browser hand-off: the candidates

TEST_F(Launcher, CandidatesAreTriedInOrderUntilOneStarts) {
  const std::u16string expanded[] = {Edge86, Edge, Chrome, UserChrome};
  for (size_t present = 0; present < 4; ++present) {
    SetUp();
    Installed();
    world.entries[expanded[present]] = FileAttributeNormal;
    world.shellResults[expanded[present]] = 42;

    EXPECT_EQ(Run(), 0u) << present + 1;
    std::vector<std::string> expected;
    for (size_t i = 0; i <= present; ++i) {
      expected.push_back("ExpandEnvironmentStringsW(" + Quoted(Candidates[i]) + ", BrowserPath, 600)");
      expected.push_back("GetFileAttributesW(" + Quoted(expanded[i]) + ")");
    }
    expected.push_back(Start(expanded[present]));
    expected.push_back("ExitProcess(0)");
    EXPECT_EQ(LogFrom("ExpandEnvironmentStringsW"), expected) << present + 1;
  }
}

// Only a result above 32, read as a signed number, is a start; anything else passes to the next.
TEST_F(Launcher, StartResultDecidesWhetherTheNextCandidateIsTried) {
  struct { INT_PTR result; bool started; } cases[] = {{33, true}, {42, true}, {32, false}, {31, false},
                                                      {2, false}, {0, false}, {-1, false}};
  for (auto c : cases) {
    SetUp();
    Installed();
    world.entries[Edge86] = world.entries[Edge] = FileAttributeNormal;
    world.shellResults[Edge86] = c.result;
    world.shellResults[Edge] = 42;

    EXPECT_EQ(Run(), 0u) << c.result;
    std::vector<std::string> starts{Start(Edge86)};
    if (!c.started) starts.push_back(Start(Edge));
    EXPECT_EQ(Calls("ShellExecuteW"), starts) << c.result;
    EXPECT_EQ(Calls("ExpandEnvironmentStringsW").size(), c.started ? 1u : 2u) << c.result;
  }
}

// n counts the null: 599 units expanded (n = 600) fit; 600 units (n = 601) do not and are not
// looked for; a failed expansion (n = 0) is passed over too.
TEST_F(Launcher, ExpansionBound) {
  const std::u16string tail = u"\\Microsoft\\Edge\\Application\\msedge.exe";
  struct { const char *name; size_t units; bool fails; bool tested; } cases[] = {
    {"n = 600", 599, false, true}, {"n = 601", 600, false, false}, {"n far above", 5000, false, false},
    {"n = 0", 0, true, false}};
  for (auto c : cases) {
    SetUp();
    Installed();
    std::u16string expanded = u"C:\\" + std::u16string(c.units > tail.size() + 3 ? c.units - tail.size() - 3 : 0, u'x');
    world.environment[u"ProgramFiles(x86)"] = expanded;
    expanded += tail;
    if (c.fails) world.failingExpansions.push_back(Candidates[0]);
    else ASSERT_EQ(expanded.size(), c.units);
    world.entries[expanded] = FileAttributeNormal;
    world.shellResults[expanded] = 42;

    unsigned code = Run();
    std::vector<std::string> log = LogFrom("ExpandEnvironmentStringsW");
    ASSERT_GE(log.size(), 2u) << c.name;
    if (c.tested) {
      EXPECT_EQ(log[1], "GetFileAttributesW(" + Quoted(expanded) + ")") << c.name;
      EXPECT_EQ(Calls("ShellExecuteW"), std::vector<std::string>{Start(expanded)}) << c.name;
      EXPECT_EQ(code, 0u) << c.name;
    } else {
      EXPECT_EQ(log[1], "ExpandEnvironmentStringsW(" + Quoted(Candidates[1]) + ", BrowserPath, 600)") << c.name;
    }
  }
}

// Fallback: the shell opens the plain path when no candidate starts.
TEST_F(Launcher, FallbackOpensThePlainPath) {
  struct { INT_PTR result; unsigned code; } cases[] = {{33, 0}, {42, 0}, {32, 1}, {31, 1}, {0, 1}, {-1, 1}};
  for (auto c : cases) {
    SetUp();
    Installed();
    world.entries[Edge] = FileAttributeNormal;  // present but failing to start
    world.shellResults[Edge] = 5;
    world.shellResults[Page] = c.result;

    EXPECT_EQ(Run(), c.code) << c.result;
    std::vector<std::string> expected{"ShellExecuteW(null, \"open\", " + Quoted(Page) + ", null, null, 1)"};
    if (c.code) expected.push_back(ErrorBox(NoBrowserMessage));
    expected.push_back("ExitProcess(" + std::to_string(c.code) + ")");
    EXPECT_EQ(LastCalls(expected.size()), expected) << c.result;
    EXPECT_EQ(Calls("ExpandEnvironmentStringsW").size(), 4u) << c.result;
  }
}

}  // namespace
