// The one place where the installer's texts meet the platform's.
//
// Every text the installer and its demo programs hold is code page 1251:
// the Russian texts are compiled as 1251, the payload's names are stored in
// it, and every limit (260-byte paths, the 1000-byte error text) counts its
// bytes. The ...A functions of Windows would read such a text in the
// system's ANSI code page, which is 1251 only on a system set to Russian for
// non-Unicode programs; elsewhere a page would show "?????" and a file would
// be written under other letters. So no text goes to the platform or comes
// from it except through this module: it converts with code page 1251
// itself, never CP_ACP, and calls the wide function.
//
// Conversions are exact or refused, never cut or mangled: no best fit ("é"
// does not become "e"), no default character, and byte 0x98, the one byte
// 1251 leaves undefined (Windows passes it through as U+0098), counts as no
// letter. A refusal sets the last error:
//   ERROR_INSUFFICIENT_BUFFER     the text does not fit the buffer given
//   ERROR_NO_UNICODE_TRANSLATION  the text holds a character 1251 lacks
// A 1251 text has exactly one UTF-16 unit per byte, so a buffer of n bytes
// and one of n wide characters hold the same texts.
//
// The wrappers are named after the platform call with "1251" added and take
// and return 1251 texts; what they return follows one rule:
//   - functions that fill a buffer return the length without the
//     terminator, or 0 on any failure (the text did not fit, 1251 cannot
//     hold it, or the call failed), with the last error saying which; the
//     buffer is then empty. Callers' "0 or >= size" checks stay right.
//   - the others return what the platform call returns; a text argument
//     that cannot be converted fails the call before it is made, as the
//     platform's own failure would (FALSE, INVALID_HANDLE_VALUE,
//     INVALID_FILE_ATTRIBUTES, NULL, a registry status or an HRESULT).
// Where a caller must name a system text that 1251 cannot hold (a TEMP
// folder below a user name in Chinese), the wrapper's optional unspellable
// buffer receives the text as the system holds it, for MessageBoxNaming1251.
//
// Calls without texts (messages without text, handles, numbers) and calls
// whose texts are fixed ASCII (DLL, event and resource type names) need no
// wrapper: ASCII is the same in every ANSI code page.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <cstddef>

#include "payload/name_rules.h"

const UINT kTextCodePage = 1251;

// --- Conversions ----------------------------------------------------------

// text (1251, terminated) into wide, a buffer of wideChars characters,
// terminator included. False, with wide empty, when it does not fit or
// holds byte 0x98.
bool Convert1251ToWide(const char* text, wchar_t* wide, size_t wideChars);

// wide (terminated) into text, a buffer of bytes bytes, terminator
// included. False, with text empty, when it does not fit or holds a
// character 1251 lacks (a lone surrogate included).
bool ConvertWideTo1251(const wchar_t* wide, char* text, size_t bytes);

// The first character of wide that 1251 cannot hold, as a code point (a
// surrogate pair as one), for a message naming it; 0 when there is none.
unsigned long FirstCharacterOutside1251(const wchar_t* wide);

// --- Texts as Windows compares names ---------------------------------------

// SameNames1251: equal without regard to case, as the file system and the
// registry compare names, for every letter of 1251 whatever the system's
// code page. Plain C++, which the host's rules share (payload/name_rules.h).

// The file name part of a path: the text after its last backslash (all of
// it when there is none). Byte by byte: PathFindFileNameA reads the text in
// the system's code page, and under a double-byte one (932, 936) takes a
// 1251 letter before a backslash for the lead byte of a pair.
const char* PathFindFileName1251(const char* path);

// --- Windows, dialogs and message boxes -------------------------------------
// The windows are Unicode windows, made from the UTF-16 dialog templates as
// they are: their procedures call DefWindowProcW, and the message loop uses
// GetMessageW, IsDialogMessageW and DispatchMessageW, so that a letter typed
// into an edit reaches it as the letter it is.

ATOM RegisterClassEx1251(const WNDCLASSEXA* windowClass);
HWND CreateWindowEx1251(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y,
                        int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* parameter);
HWND CreateDialogParam1251(HINSTANCE instance, int templateId, HWND owner, DLGPROC procedure, LPARAM parameter);
INT_PTR DialogBoxParam1251(HINSTANCE instance, int templateId, HWND owner, DLGPROC procedure, LPARAM parameter);
BOOL SetDlgItemText1251(HWND dialog, int control, const char* text);
BOOL SetWindowText1251(HWND window, const char* text);
int MessageBox1251(HWND owner, const char* text, const char* caption, UINT style);
// text, a line break, then name exactly as the system holds it: the
// refusal of a folder whose name 1251 cannot hold.
int MessageBoxNaming1251(HWND owner, const char* text, const wchar_t* name, const char* caption, UINT style);

// --- Files and folders -------------------------------------------------------

HANDLE CreateFile1251(const char* path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                      DWORD disposition, DWORD flags, HANDLE templateFile);
BOOL CreateDirectory1251(const char* path, SECURITY_ATTRIBUTES* security);
BOOL RemoveDirectory1251(const char* path);
BOOL DeleteFile1251(const char* path);
// to may be NULL (MOVEFILE_DELAY_UNTIL_REBOOT: delete at the next start).
BOOL MoveFileEx1251(const char* from, const char* to, DWORD flags);
BOOL CopyFile1251(const char* from, const char* to, BOOL failIfExists);
DWORD GetFileAttributes1251(const char* path);
BOOL GetFileAttributesEx1251(const char* path, GET_FILEEX_INFO_LEVELS level, void* information);
BOOL SetFileAttributes1251(const char* path, DWORD attributes);

// What a folder search found. A name that 1251 cannot hold is reported as
// such, never mangled into a name of some other file: nameIs1251 false and
// name empty; wideName always holds it as the file system does.
struct FindData1251 {
  DWORD attributes;
  ULONGLONG size;
  FILETIME lastWrite;
  bool nameIs1251;
  char name[MAX_PATH];
  wchar_t wideName[MAX_PATH];
};
// FindClose ends the search.
HANDLE FindFirstFile1251(const char* pattern, FindData1251* found);
BOOL FindNextFile1251(HANDLE search, FindData1251* found);

DWORD GetFullPathName1251(const char* path, DWORD bytes, char* full);
DWORD GetLongPathName1251(const char* path, char* longPath, DWORD bytes);
BOOL GetVolumePathName1251(const char* path, char* volume, DWORD bytes);
BOOL GetDiskFreeSpaceEx1251(const char* path, ULARGE_INTEGER* available, ULARGE_INTEGER* total,
                            ULARGE_INTEGER* free);

// --- System folders, environment, the own module ----------------------------
// unspellable, when given, is a buffer of as many wide characters as the
// text's buffer has bytes; it receives the system's text when the call
// failed with ERROR_NO_UNICODE_TRANSLATION, and is empty otherwise.

DWORD GetEnvironmentVariable1251(const char* name, char* value, DWORD bytes, wchar_t* unspellable = NULL);
DWORD GetTempPath1251(DWORD bytes, char* path, wchar_t* unspellable = NULL);
// text with every %NAME% of a variable that is set replaced by its value
// (ExpandEnvironmentStringsW); the others stay as they are. The length of
// the result, as the other fillers return it (the platform's own count
// includes the terminator).
DWORD ExpandEnvironmentStrings1251(const char* text, char* expanded, DWORD bytes);
UINT GetSystemDirectory1251(char* path, UINT bytes);
UINT GetWindowsDirectory1251(char* path, UINT bytes);
// Without a "\\?\" prefix: "\\?\UNC\server\share\x" is "\\server\share\x".
DWORD GetModuleFileName1251(HMODULE module, char* path, DWORD bytes);
DWORD GetCommandLine1251(char* line, DWORD bytes);
HMODULE LoadLibraryEx1251(const char* path, DWORD flags);

// SHGetFolderPathW for the current user's token and the current path, into
// path (MAX_PATH bytes). Its HRESULT; HRESULT_FROM_WIN32 of the refusal's
// error when the path does not convert.
HRESULT SHGetFolderPath1251(int folder, char* path, wchar_t* unspellable = NULL);

// The folder browser (SHBrowseForFolderW) and the chosen item's file-system
// path (SHGetPathFromIDListW) into folder (MAX_PATH bytes); the item list is
// freed through allocator, the shell's. S_OK: folder holds the path.
// S_FALSE: the user cancelled, or the item has no file-system path; folder
// is empty. HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION): 1251 cannot
// hold the path, which unspellable (MAX_PATH wide characters) receives.
HRESULT SHBrowseForFolder1251(HWND owner, const char* title, UINT flags, IMalloc* allocator, char* folder,
                              wchar_t* unspellable);

// --- The registry --------------------------------------------------------------
// Text values are stored as UTF-16, the system's own form, so that every
// program reads the letters that were meant; REG_SZ as Windows writes it,
// the terminator counted in the size.

LONG RegCreateKeyEx1251(HKEY root, const char* path, DWORD options, REGSAM access, HKEY* key,
                        DWORD* disposition);
LONG RegOpenKeyEx1251(HKEY root, const char* path, DWORD options, REGSAM access, HKEY* key);
// RegDeleteKeyExW in view (KEY_WOW64_64KEY or KEY_WOW64_32KEY) where the
// system has it (64-bit Windows, and Vista and later); RegDeleteKeyW, which
// cannot choose a view, where it has not or view is 0.
LONG RegDeleteKeyEx1251(HKEY root, const char* path, REGSAM view);
LONG RegDeleteValue1251(HKEY key, const char* name);
// type: REG_SZ or REG_EXPAND_SZ.
LONG RegSetTextValue1251(HKEY key, const char* name, const char* text, DWORD type = REG_SZ);
LONG RegSetNumberValue1251(HKEY key, const char* name, DWORD number);
// A text value into text (bytes bytes, always terminated; empty unless the
// result is ERROR_SUCCESS). The stored data need not end with a terminator
// and is taken up to its first one. type, when given, receives the value's
// type also when it is no text. Results: ERROR_SUCCESS; the platform's
// status (ERROR_FILE_NOT_FOUND for a missing value); ERROR_UNSUPPORTED_TYPE
// for a value that is neither REG_SZ nor REG_EXPAND_SZ; ERROR_MORE_DATA when
// the text needs more than bytes; ERROR_NO_UNICODE_TRANSLATION when 1251
// cannot hold it.
LONG RegQueryTextValue1251(HKEY key, const char* name, char* text, DWORD bytes, DWORD* type);
// A value's data as RegQueryValueExA gives it on a system set to 1251: the
// data of REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ as 1251 bytes, one a
// character, every zero kept; that of any other type as it is stored. data
// (may be NULL to ask the size) has *bytes bytes; *bytes receives the length
// of the data, or the length needed with ERROR_MORE_DATA. type may be NULL.
// ERROR_NO_UNICODE_TRANSLATION for text data that 1251 cannot hold.
LONG RegQueryValueEx1251(HKEY key, const char* name, DWORD* type, BYTE* data, DWORD* bytes);
// The other way: the data of the three text types given in 1251 (every
// zero that is to be stored included) and stored in UTF-16, any other as
// it is.
LONG RegSetValueEx1251(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD bytes);
// The name of sub-key index into name (bytes bytes). ERROR_NO_MORE_ITEMS
// past the last; ERROR_NO_UNICODE_TRANSLATION for a name 1251 cannot hold.
LONG RegEnumKeyEx1251(HKEY key, DWORD index, char* name, DWORD bytes);

// --- Program starts ------------------------------------------------------------

// WinExec's contract on CreateProcessW: the command line as WinExec takes
// it, the window shown as show asks, no handles inherited, and, as WinExec
// does, a wait of up to 30 s for the new program to be ready for input.
// Above 31 when the program started; otherwise the failure as WinExec gives
// it: the error code when it is below 32 (ERROR_FILE_NOT_FOUND 2,
// ERROR_PATH_NOT_FOUND 3, ...), ERROR_BAD_FORMAT (11) for any larger one,
// and ERROR_FILE_NOT_FOUND for a command 1251 cannot hold.
UINT WinExec1251(const char* command, UINT show);

// CreateProcessW with no security attributes and the caller's environment.
// application, currentFolder may be NULL; startup's texts (desktop, title)
// are converted too.
BOOL CreateProcess1251(const char* application, const char* commandLine, BOOL inheritHandles, DWORD flags,
                       const char* currentFolder, const STARTUPINFOA* startup, PROCESS_INFORMATION* process);
