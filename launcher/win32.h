// The launcher's own declarations of the fifteen Windows functions it imports, the structures it
// passes or carries and the constants it passes.
#pragma once

// On Windows these are real imports (called through the import address table); on the host they
// bind to the test double, which defines the same C symbols. x64 has a single calling convention,
// so WINAPI only matters to a 32-bit compiler, but it keeps the declarations true to the documentation.
#ifdef _WIN32
#define WIN32_IMPORT extern "C" __attribute__((dllimport))
#define WINAPI __stdcall
#else
#define WIN32_IMPORT extern "C"
#define WINAPI
#endif

// Fixed-width on both sides: DWORD is 32 bits on Windows (LLP64) and must stay so on the LP64 host.
typedef int BOOL;
typedef unsigned char BOOLEAN;
typedef unsigned int DWORD;
typedef int HRESULT;
typedef void *HANDLE;
typedef void *HINSTANCE;
typedef void *HWND;
typedef __INTPTR_TYPE__ INT_PTR;
typedef unsigned int UINT;

WIN32_IMPORT BOOL WINAPI CloseHandle(HANDLE object);
WIN32_IMPORT BOOL WINAPI CreateDirectoryW(const char16_t *path, void *security);
WIN32_IMPORT HANDLE WINAPI CreateFileW(const char16_t *path, DWORD access, DWORD share, void *security, DWORD disposition, DWORD flags, HANDLE templateFile);
WIN32_IMPORT __attribute__((noreturn)) void WINAPI ExitProcess(UINT exitCode);
WIN32_IMPORT DWORD WINAPI ExpandEnvironmentStringsW(const char16_t *source, char16_t *destination, DWORD size);
WIN32_IMPORT DWORD WINAPI GetCurrentProcessId(void);
WIN32_IMPORT DWORD WINAPI GetFileAttributesW(const char16_t *path);
WIN32_IMPORT char16_t *WINAPI lstrcatW(char16_t *destination, const char16_t *source);
WIN32_IMPORT char16_t *WINAPI lstrcpyW(char16_t *destination, const char16_t *source);
WIN32_IMPORT int WINAPI MessageBoxW(HWND owner, const char16_t *text, const char16_t *caption, UINT type);
WIN32_IMPORT BOOL WINAPI SetDefaultDllDirectories(DWORD flags);
WIN32_IMPORT BOOL WINAPI SetFileInformationByHandle(HANDLE file, int infoClass, void *info, DWORD size);
WIN32_IMPORT HINSTANCE WINAPI ShellExecuteW(HWND owner, const char16_t *verb, const char16_t *file, const char16_t *parameters, const char16_t *directory, int show);
WIN32_IMPORT HRESULT WINAPI SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, char16_t *path);
WIN32_IMPORT BOOL WINAPI WriteFile(HANDLE file, const void *bytes, DWORD count, DWORD *written, void *overlapped);

// What SetFileInformationByHandle takes for a rename and for a deletion on close. FileName is the
// new full path with its null, FileNameLength its size in bytes without the null; the request is
// passed with the size of the structure plus FileNameLength.
struct FILE_RENAME_INFO {
  BOOLEAN ReplaceIfExists;
  HANDLE RootDirectory;
  DWORD FileNameLength;
  char16_t FileName[1];
};
struct FILE_DISPOSITION_INFO {
  BOOLEAN DeleteFile;
};

// The image's load configuration (data directory 10), as the PE format documents it for PE32+
// today. The build points the directory at the symbol _load_config_used with the structure's
// first field as its size: the two are to agree (GNU ld 2.40 leaves the directory empty, so
// pe-readonly sets it from the link map). Only DependentLoadFlags is used here: the
// search flags that Windows 10 1607 and later apply when they resolve the image's static imports.
// Every other field is zero: no security cookie, no structured exception or control flow guard
// tables, nothing for the loader to do.
typedef unsigned short WORD;
typedef unsigned long long ULONGLONG;
struct IMAGE_LOAD_CONFIG_CODE_INTEGRITY {
  WORD Flags;
  WORD Catalog;
  DWORD CatalogOffset;
  DWORD Reserved;
};
struct IMAGE_LOAD_CONFIG_DIRECTORY64 {
  DWORD Size;
  DWORD TimeDateStamp;
  WORD MajorVersion;
  WORD MinorVersion;
  DWORD GlobalFlagsClear;
  DWORD GlobalFlagsSet;
  DWORD CriticalSectionDefaultTimeout;
  ULONGLONG DeCommitFreeBlockThreshold;
  ULONGLONG DeCommitTotalFreeThreshold;
  ULONGLONG LockPrefixTable;
  ULONGLONG MaximumAllocationSize;
  ULONGLONG VirtualMemoryThreshold;
  ULONGLONG ProcessAffinityMask;
  DWORD ProcessHeapFlags;
  WORD CSDVersion;
  WORD DependentLoadFlags;
  ULONGLONG EditList;
  ULONGLONG SecurityCookie;
  ULONGLONG SEHandlerTable;
  ULONGLONG SEHandlerCount;
  ULONGLONG GuardCFCheckFunctionPointer;
  ULONGLONG GuardCFDispatchFunctionPointer;
  ULONGLONG GuardCFFunctionTable;
  ULONGLONG GuardCFFunctionCount;
  DWORD GuardFlags;
  IMAGE_LOAD_CONFIG_CODE_INTEGRITY CodeIntegrity;
  ULONGLONG GuardAddressTakenIatEntryTable;
  ULONGLONG GuardAddressTakenIatEntryCount;
  ULONGLONG GuardLongJumpTargetTable;
  ULONGLONG GuardLongJumpTargetCount;
  ULONGLONG DynamicValueRelocTable;
  ULONGLONG CHPEMetadataPointer;
  ULONGLONG GuardRFFailureRoutine;
  ULONGLONG GuardRFFailureRoutineFunctionPointer;
  DWORD DynamicValueRelocTableOffset;
  WORD DynamicValueRelocTableSection;
  WORD Reserved2;
  ULONGLONG GuardRFVerifyStackPointerFunctionPointer;
  DWORD HotPatchTableOffset;
  DWORD Reserved3;
  ULONGLONG EnclaveConfigurationPointer;
  ULONGLONG VolatileMetadataPointer;
  ULONGLONG GuardEHContinuationTable;
  ULONGLONG GuardEHContinuationCount;
  ULONGLONG GuardXFGCheckFunctionPointer;
  ULONGLONG GuardXFGDispatchFunctionPointer;
  ULONGLONG GuardXFGTableDispatchFunctionPointer;
  ULONGLONG CastGuardOsDeterminedFailureMode;
  ULONGLONG GuardMemcpyFunctionPointer;
};
// The documented offsets of the fields that matter and the documented size.
static_assert(__builtin_offsetof(IMAGE_LOAD_CONFIG_DIRECTORY64, DependentLoadFlags) == 78, "DependentLoadFlags offset");
static_assert(__builtin_offsetof(IMAGE_LOAD_CONFIG_DIRECTORY64, SecurityCookie) == 88, "SecurityCookie offset");
static_assert(__builtin_offsetof(IMAGE_LOAD_CONFIG_DIRECTORY64, GuardFlags) == 144, "GuardFlags offset");
static_assert(__builtin_offsetof(IMAGE_LOAD_CONFIG_DIRECTORY64, GuardRFVerifyStackPointerFunctionPointer) == 232,
              "GuardRFVerifyStackPointerFunctionPointer offset");
static_assert(sizeof(IMAGE_LOAD_CONFIG_DIRECTORY64) == 320, "IMAGE_LOAD_CONFIG_DIRECTORY64 size");

// The constants the launcher passes or compares, with their documented values.
constexpr DWORD CREATE_ALWAYS = 2;
constexpr int CSIDL_LOCAL_APPDATA = 0x1c;
constexpr DWORD DELETE = 0x10000;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr int FileDispositionInfo = 4;
constexpr int FileRenameInfo = 3;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xffffffff;
constexpr DWORD LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x800;
constexpr DWORD MAX_PATH = 260;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_OK = 0;
constexpr HRESULT S_OK = 0;
constexpr DWORD SHGFP_TYPE_CURRENT = 0;
constexpr int SW_SHOWNORMAL = 1;
#define INVALID_HANDLE_VALUE ((HANDLE)(INT_PTR)-1)
