/*
 * Lets the program keep its texts in code page 1251 while every platform call made here with a
 * text is the wide one. On the way in, CWideText converts an argument, and a text that cannot be
 * converted exactly makes the wrapper fail as the platform call would, before that call is made.
 * On the way out, the platform writes into a CWideBuffer, and Narrow or NarrowResult bring the
 * text back or refuse it, never putting a "?" in place of a letter. One byte stands for one
 * character both ways, so lengths in bytes and in characters are interchangeable.
 */
#include "shell/platform_text.h"

#include <shlobj.h>

#include <cstring>
#include <cwchar>
#include <new>

#include "shell/path_text.h"

namespace {

// The byte 1251 leaves undefined, and the character Windows maps it to.
const unsigned char kUndefinedByte = 0x98;
const wchar_t kUndefinedCharacter = 0x0098;

// Its result is false for any error, so a failing check can set the last error and return in one
// statement.
bool Refuse(DWORD error) {
  SetLastError(error);
  return false;
}

// An exact conversion of length bytes (no terminator needed) into wide,
// which has room for length + 1 characters; terminated.
bool Widen(const char* text, size_t length, wchar_t* wide) {
  wide[0] = 0;
  // MB_ERR_INVALID_CHARS would let this byte through, because the system maps it to a character
  // instead of failing.
  if (std::memchr(text, kUndefinedByte, length)) return Refuse(ERROR_NO_UNICODE_TRANSLATION);
  // The platform takes lengths as int; a larger one would turn negative in the casts below.
  if (length > 0x7FFFFFFE) return Refuse(ERROR_INSUFFICIENT_BUFFER);
  // An empty text skips the call, which fails on a count of zero. Each byte must give exactly one
  // character, so any other count is a failure.
  if (length > 0 && MultiByteToWideChar(kTextCodePage, MB_ERR_INVALID_CHARS, text, int(length), wide,
                                        int(length)) != int(length)) {
    wide[0] = 0;
    return Refuse(ERROR_NO_UNICODE_TRANSLATION);
  }
  wide[length] = 0;
  return true;
}

// A 1251 text as UTF-16 for one platform call: on the stack up to the
// length of a path, on the heap beyond (message texts, command lines).
// NULL stays NULL. The buffer is the object's own, so a call that writes
// into its argument (CreateProcessW's command line) may have it.
class CWideText {
 public:
  // A NULL text leaves ok() true and get() NULL, so optional arguments reach the platform as the
  // NULL they were.
  explicit CWideText(const char* text) : heap_(NULL), wide_(NULL), length_(0), ok_(true) {
    if (text) Convert(text, std::strlen(text));
  }
  // Takes exactly length bytes, zeros among them included, and looks for no terminator.
  CWideText(const char* text, size_t length) : heap_(NULL), wide_(NULL), length_(0), ok_(true) {
    Convert(text, length);
  }
  ~CWideText() { delete[] heap_; }

  bool ok() const { return ok_; }
  // NULL after a failed conversion as well as for a NULL text; ok() tells the two apart. The
  // pointer is good only while the object lives.
  wchar_t* get() const { return wide_; }
  size_t length() const { return length_; }

 private:
  // Not to be copied: a copy's wide_ would point into the other object's local_, and both
  // destructors would free the same heap_.
  CWideText(const CWideText&);
  void operator=(const CWideText&);

  void Convert(const char* text, size_t length) {
    length_ = length;
    wchar_t* buffer = local_;
    // local_ has 261 characters: a text of 260 and its terminator stay on the stack, one of 261
    // goes to the heap.
    if (length + 1 > sizeof local_ / sizeof local_[0]) {
      heap_ = new (std::nothrow) wchar_t[length + 1];
      if (!heap_) {
        ok_ = Refuse(ERROR_NOT_ENOUGH_MEMORY);
        return;
      }
      buffer = heap_;
    }
    ok_ = Widen(text, length, buffer);
    // Set on success only, so a refused text is never handed out half converted.
    if (ok_) wide_ = buffer;
  }

  wchar_t local_[MAX_PATH + 1];
  wchar_t* heap_;
  wchar_t* wide_;
  size_t length_;
  bool ok_;
};

// Room for a wide result of the size a caller's 1251 buffer has.
class CWideBuffer {
 public:
  explicit CWideBuffer(size_t chars) : heap_(NULL), chars_(chars) {
    wide_ = local_;
    // The platform is told chars_, not the size of local_, so a small caller's buffer meets its
    // limit in the wide call already.
    if (chars > sizeof local_ / sizeof local_[0]) {
      heap_ = new (std::nothrow) wchar_t[chars];
      wide_ = heap_;
    }
    // A platform call that fails without writing then leaves an empty text behind, not unset
    // memory.
    if (wide_) wide_[0] = 0;
  }
  ~CWideBuffer() { delete[] heap_; }

  bool ok() const { return wide_ != NULL; }
  wchar_t* get() const { return wide_; }
  DWORD chars() const { return DWORD(chars_); }

 private:
  CWideBuffer(const CWideBuffer&);
  void operator=(const CWideBuffer&);

  wchar_t local_[MAX_PATH + 1];
  wchar_t* heap_;
  wchar_t* wide_;
  size_t chars_;
};

void Clear(char* text, size_t bytes) {
  if (text && bytes > 0) text[0] = 0;
}

void Clear(wchar_t* text) {
  if (text) text[0] = 0;
}

// ConvertWideTo1251, and the system's text into unspellable when 1251 is
// what it lacks.
bool Narrow(const wchar_t* wide, char* text, size_t bytes, wchar_t* unspellable) {
  // Emptied first, so a filled unspellable means one thing: the system gave a text that 1251
  // cannot hold.
  Clear(unspellable);
  if (ConvertWideTo1251(wide, text, bytes)) return true;
  DWORD error = GetLastError();
  // A text refused for a letter fits the buffer, and so the caller's
  // buffer of as many wide characters.
  if (unspellable && error == ERROR_NO_UNICODE_TRANSLATION) std::wcscpy(unspellable, wide);
  // Set again so that the caller reads the conversion's reason, whatever happened in between.
  SetLastError(error);
  return false;
}

// For the functions that return the length they wrote, or the length they
// need when the buffer is too small.
DWORD NarrowResult(DWORD length, const CWideBuffer& wide, char* text, DWORD bytes, wchar_t* unspellable) {
  Clear(text, bytes);
  Clear(unspellable);
  if (length == 0) return 0;
  // The wide calls return the length without the terminator when the text fits, and a size that is
  // no smaller than the buffer when it does not. With 260 bytes, 259 is the longest that passes. A
  // longer one gives 0 with the last error set, so callers have a single failure value to test and
  // never receive the needed size.
  if (length >= bytes) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  return Narrow(wide.get(), text, bytes, unspellable) ? length : 0;
}

void CopyFindData(const WIN32_FIND_DATAW& wide, FindData1251* found) {
  found->attributes = wide.dwFileAttributes;
  // The high half is widened before the shift, which would otherwise lose it: high 1 and low 5
  // give 4294967301.
  found->size = ULONGLONG(wide.nFileSizeHigh) << 32 | wide.nFileSizeLow;
  found->lastWrite = wide.ftLastWriteTime;
  std::wmemcpy(found->wideName, wide.cFileName, MAX_PATH);
  found->wideName[MAX_PATH - 1] = 0;
  // A name that 1251 lacks leaves name empty and the flag false, while wideName still identifies
  // the entry.
  found->nameIs1251 = ConvertWideTo1251(found->wideName, found->name, MAX_PATH);
}

}  // namespace

// --- Conversions ----------------------------------------------------------

bool Convert1251ToWide(const char* text, wchar_t* wide, size_t wideChars) {
  if (wideChars == 0) return Refuse(ERROR_INSUFFICIENT_BUFFER);
  // Emptied before the length test, so that a refused text leaves an empty result and no remains
  // of an earlier one.
  wide[0] = 0;
  size_t length = std::strlen(text);
  // Widen does not know the buffer's size and relies on this test.
  if (length + 1 > wideChars) return Refuse(ERROR_INSUFFICIENT_BUFFER);
  return Widen(text, length, wide);
}

bool ConvertWideTo1251(const wchar_t* wide, char* text, size_t bytes) {
  // Without a single byte there is no room even for the empty text that every other refusal
  // leaves.
  if (bytes == 0) return Refuse(ERROR_INSUFFICIENT_BUFFER);
  text[0] = 0;
  size_t length = std::wcslen(wide);
  if (length + 1 > bytes || length > 0x7FFFFFFE) return Refuse(ERROR_INSUFFICIENT_BUFFER);
  // The counterpart of Widen's refusal of byte 0x98: what one direction does not accept, the other
  // does not produce.
  if (std::wmemchr(wide, kUndefinedCharacter, length)) return Refuse(ERROR_NO_UNICODE_TRANSLATION);
  // The text is empty already, and WideCharToMultiByte fails on a count of zero.
  if (length == 0) return true;
  BOOL usedDefault = FALSE;
  // Without WC_NO_BEST_FIT_CHARS the system would put a similar letter for a missing one, and a
  // path would silently name another file. usedDefault reports a replacement that keeps the
  // length.
  int written = WideCharToMultiByte(kTextCodePage, WC_NO_BEST_FIT_CHARS, wide, int(length), text, int(length),
                                    NULL, &usedDefault);
  // One byte per character: anything else is a character 1251 spells as
  // "?" (a surrogate pair becomes one).
  if (written != int(length) || usedDefault) {
    text[0] = 0;
    return Refuse(ERROR_NO_UNICODE_TRANSLATION);
  }
  text[length] = 0;
  return true;
}

unsigned long FirstCharacterOutside1251(const wchar_t* wide) {
  for (const wchar_t* c = wide; *c; ++c) {
    // A surrogate pair is one character beyond 0xFFFF, which 1251 never has, so its number is
    // returned at once: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. Reading c[1] stays
    // within the text, since at the last character it is the terminator.
    if (*c >= 0xD800 && *c < 0xDC00 && c[1] >= 0xDC00 && c[1] < 0xE000)
      return 0x10000ul + ((unsigned long)(c[0] - 0xD800) << 10) + (unsigned long)(c[1] - 0xDC00);
    wchar_t one[2] = {*c, 0};
    char byte[2];
    // Two bytes are enough for any character that 1251 has, so a failure here speaks of the
    // character and not of the room.
    if (!ConvertWideTo1251(one, byte, sizeof byte)) return *c;
  }
  return 0;
}

// --- Texts as Windows compares names ---------------------------------------

const char* PathFindFileName1251(const char* path) {
  // Only a backslash separates: "C:\a\b.txt" gives "b.txt", a path ending in one gives an empty
  // text. The result points into path and is no copy.
  const char* slash = std::strrchr(path, '\\');
  return slash ? slash + 1 : path;
}

// --- Windows, dialogs and message boxes -------------------------------------

ATOM RegisterClassEx1251(const WNDCLASSEXA* windowClass) {
  // The platform allows a number (an atom or a resource id) in place of either name. Such a value
  // is no address to read from, so the converter gets NULL and the number is passed on unchanged
  // below.
  CWideText className(IS_INTRESOURCE(windowClass->lpszClassName) ? NULL : windowClass->lpszClassName);
  CWideText menuName(IS_INTRESOURCE(windowClass->lpszMenuName) ? NULL : windowClass->lpszMenuName);
  if (!className.ok() || !menuName.ok()) return 0;
  // Not zeroed, so each field has to be assigned below.
  WNDCLASSEXW wide;
  wide.cbSize = sizeof wide;
  wide.style = windowClass->style;
  wide.lpfnWndProc = windowClass->lpfnWndProc;
  wide.cbClsExtra = windowClass->cbClsExtra;
  wide.cbWndExtra = windowClass->cbWndExtra;
  wide.hInstance = windowClass->hInstance;
  wide.hIcon = windowClass->hIcon;
  wide.hCursor = windowClass->hCursor;
  wide.hbrBackground = windowClass->hbrBackground;
  wide.lpszMenuName = menuName.get() ? menuName.get() : (LPCWSTR)windowClass->lpszMenuName;
  wide.lpszClassName = className.get() ? className.get() : (LPCWSTR)windowClass->lpszClassName;
  wide.hIconSm = windowClass->hIconSm;
  // Registered by the wide call, the class gets its text messages in UTF-16, so its window
  // procedure has to end in DefWindowProcW, as OwnerWindowProc does.
  return RegisterClassExW(&wide);
}

HWND CreateWindowEx1251(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y,
                        int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* parameter) {
  CWideText wideClass(IS_INTRESOURCE(className) ? NULL : className);
  CWideText wideTitle(title);
  if (!wideClass.ok() || !wideTitle.ok()) return NULL;
  return CreateWindowExW(exStyle, wideClass.get() ? wideClass.get() : (LPCWSTR)className, wideTitle.get(), style,
                         x, y, width, height, parent, menu, instance, parameter);
}

HWND CreateDialogParam1251(HINSTANCE instance, int templateId, HWND owner, DLGPROC procedure, LPARAM parameter) {
  // The template goes by number and needs no conversion; the wide call is what makes the page a
  // Unicode window.
  return CreateDialogParamW(instance, MAKEINTRESOURCEW(templateId), owner, procedure, parameter);
}

INT_PTR DialogBoxParam1251(HINSTANCE instance, int templateId, HWND owner, DLGPROC procedure, LPARAM parameter) {
  return DialogBoxParamW(instance, MAKEINTRESOURCEW(templateId), owner, procedure, parameter);
}

BOOL SetDlgItemText1251(HWND dialog, int control, const char* text) {
  CWideText wide(text);
  // After a refused conversion the control keeps the text it had.
  return wide.ok() && SetDlgItemTextW(dialog, control, wide.get());
}

BOOL SetWindowText1251(HWND window, const char* text) {
  CWideText wide(text);
  return wide.ok() && SetWindowTextW(window, wide.get());
}

int MessageBox1251(HWND owner, const char* text, const char* caption, UINT style) {
  CWideText wideText(text);
  CWideText wideCaption(caption);
  // Zero is also what the platform returns when it cannot show a box, so no button's answer can be
  // mistaken for it.
  if (!wideText.ok() || !wideCaption.ok()) return 0;
  return MessageBoxW(owner, wideText.get(), wideCaption.get(), style);
}

// The name is taken as UTF-16 and shown exactly, which is how a message can name a file or folder
// that 1251 cannot spell.
int MessageBoxNaming1251(HWND owner, const char* text, const wchar_t* name, const char* caption, UINT style) {
  CWideText wideText(text);
  CWideText wideCaption(caption);
  if (!wideText.ok() || !wideCaption.ok()) return 0;
  size_t textLength = wideText.length();
  size_t nameLength = std::wcslen(name);
  // Text, line feed, name and terminator: a text of 10 characters and a name of 5 need 17.
  CWideBuffer message(textLength + 1 + nameLength + 1);
  if (!message.ok()) {
    // CWideBuffer, unlike CWideText, sets no error itself.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  std::wmemcpy(message.get(), wideText.get(), textLength);
  message.get()[textLength] = L'\n';
  // The one character more is the name's terminator, which ends the whole message.
  std::wmemcpy(message.get() + textLength + 1, name, nameLength + 1);
  return MessageBoxW(owner, message.get(), wideCaption.get(), style);
}

// --- Files and folders -------------------------------------------------------

HANDLE CreateFile1251(const char* path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                      DWORD disposition, DWORD flags, HANDLE templateFile) {
  CWideText wide(path);
  // CreateFile's failure value is not NULL, so callers compare with this one.
  if (!wide.ok()) return INVALID_HANDLE_VALUE;
  return CreateFileW(wide.get(), access, share, security, disposition, flags, templateFile);
}

BOOL CreateDirectory1251(const char* path, SECURITY_ATTRIBUTES* security) {
  CWideText wide(path);
  return wide.ok() && CreateDirectoryW(wide.get(), security);
}

BOOL RemoveDirectory1251(const char* path) {
  CWideText wide(path);
  return wide.ok() && RemoveDirectoryW(wide.get());
}

BOOL DeleteFile1251(const char* path) {
  CWideText wide(path);
  return wide.ok() && DeleteFileW(wide.get());
}

BOOL MoveFileEx1251(const char* from, const char* to, DWORD flags) {
  CWideText wideFrom(from);
  // A NULL target stays NULL, which MoveFileEx takes as a deletion when the flags delay it until
  // the restart.
  CWideText wideTo(to);
  return wideFrom.ok() && wideTo.ok() && MoveFileExW(wideFrom.get(), wideTo.get(), flags);
}

BOOL CopyFile1251(const char* from, const char* to, BOOL failIfExists) {
  CWideText wideFrom(from);
  CWideText wideTo(to);
  return wideFrom.ok() && wideTo.ok() && CopyFileW(wideFrom.get(), wideTo.get(), failIfExists);
}

DWORD GetFileAttributes1251(const char* path) {
  CWideText wide(path);
  // A path that cannot be converted looks like a missing one, so PathExists answers false for it.
  return wide.ok() ? GetFileAttributesW(wide.get()) : INVALID_FILE_ATTRIBUTES;
}

BOOL GetFileAttributesEx1251(const char* path, GET_FILEEX_INFO_LEVELS level, void* information) {
  CWideText wide(path);
  return wide.ok() && GetFileAttributesExW(wide.get(), level, information);
}

BOOL SetFileAttributes1251(const char* path, DWORD attributes) {
  CWideText wide(path);
  return wide.ok() && SetFileAttributesW(wide.get(), attributes);
}

HANDLE FindFirstFile1251(const char* pattern, FindData1251* found) {
  CWideText wide(pattern);
  if (!wide.ok()) return INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(wide.get(), &data);
  // found is written only when the search has begun; after a failure it holds what it held before.
  if (search != INVALID_HANDLE_VALUE) CopyFindData(data, found);
  return search;
}

BOOL FindNextFile1251(HANDLE search, FindData1251* found) {
  WIN32_FIND_DATAW data;
  if (!FindNextFileW(search, &data)) return FALSE;
  CopyFindData(data, found);
  // TRUE also for an entry whose name 1251 lacks, so a listing does not end early there; look at
  // nameIs1251 before using name.
  return TRUE;
}

DWORD GetFullPathName1251(const char* path, DWORD bytes, char* full) {
  // full must not be the same buffer as path, because it is emptied before path is read. The same
  // holds for the wrappers below that take a text and return one.
  Clear(full, bytes);
  CWideText wide(path);
  CWideBuffer result(bytes);
  if (!wide.ok() || !result.ok()) return 0;
  return NarrowResult(GetFullPathNameW(wide.get(), result.chars(), result.get(), NULL), result, full, bytes, NULL);
}

DWORD GetLongPathName1251(const char* path, char* longPath, DWORD bytes) {
  Clear(longPath, bytes);
  CWideText wide(path);
  CWideBuffer result(bytes);
  if (!wide.ok() || !result.ok()) return 0;
  return NarrowResult(GetLongPathNameW(wide.get(), result.get(), result.chars()), result, longPath, bytes, NULL);
}

BOOL GetVolumePathName1251(const char* path, char* volume, DWORD bytes) {
  Clear(volume, bytes);
  CWideText wide(path);
  CWideBuffer result(bytes);
  // This call reports success and no length, so the result goes to Narrow directly and not through
  // NarrowResult.
  if (!wide.ok() || !result.ok() || !GetVolumePathNameW(wide.get(), result.get(), result.chars())) return FALSE;
  return Narrow(result.get(), volume, bytes, NULL);
}

BOOL GetDiskFreeSpaceEx1251(const char* path, ULARGE_INTEGER* available, ULARGE_INTEGER* total,
                            ULARGE_INTEGER* free) {
  CWideText wide(path);
  return wide.ok() && GetDiskFreeSpaceExW(wide.get(), available, total, free);
}

// --- System folders, environment, the own module ----------------------------

DWORD GetEnvironmentVariable1251(const char* name, char* value, DWORD bytes, wchar_t* unspellable) {
  Clear(value, bytes);
  Clear(unspellable);
  CWideText wide(name);
  CWideBuffer result(bytes);
  if (!wide.ok() || !result.ok()) return 0;
  // Zero for a variable that does not exist and for one that is empty, so the return value alone
  // does not tell them apart.
  DWORD length = GetEnvironmentVariableW(wide.get(), result.get(), result.chars());
  return NarrowResult(length, result, value, bytes, unspellable);
}

DWORD GetTempPath1251(DWORD bytes, char* path, wchar_t* unspellable) {
  Clear(path, bytes);
  Clear(unspellable);
  CWideBuffer result(bytes);
  if (!result.ok()) return 0;
  // unspellable, where given, needs room for as many wide characters as path has bytes.
  return NarrowResult(GetTempPathW(result.chars(), result.get()), result, path, bytes, unspellable);
}

DWORD ExpandEnvironmentStrings1251(const char* text, char* expanded, DWORD bytes) {
  Clear(expanded, bytes);
  CWideText wide(text);
  CWideBuffer result(bytes);
  if (!wide.ok() || !result.ok()) return 0;
  DWORD chars = ExpandEnvironmentStringsW(wide.get(), result.get(), result.chars());
  // This call counts the terminator, unlike the others that go to NarrowResult: "C:\Windows" comes
  // back as 11 and becomes 10. A failure's 0 is kept, since 0 - 1 would wrap to a huge length.
  return NarrowResult(chars ? chars - 1 : 0, result, expanded, bytes, NULL);
}

UINT GetSystemDirectory1251(char* path, UINT bytes) {
  Clear(path, bytes);
  CWideBuffer result(bytes);
  if (!result.ok()) return 0;
  return NarrowResult(GetSystemDirectoryW(result.get(), result.chars()), result, path, bytes, NULL);
}

UINT GetWindowsDirectory1251(char* path, UINT bytes) {
  Clear(path, bytes);
  CWideBuffer result(bytes);
  if (!result.ok()) return 0;
  return NarrowResult(GetWindowsDirectoryW(result.get(), result.chars()), result, path, bytes, NULL);
}

DWORD GetModuleFileName1251(HMODULE module, char* path, DWORD bytes) {
  Clear(path, bytes);
  CWideBuffer result(bytes);
  if (!result.ok()) return 0;
  // A name that does not fit comes back cut (and, on XP, unterminated) with
  // the buffer's full length, which counts as too long.
  DWORD length = NarrowResult(GetModuleFileNameW(module, result.get(), result.chars()), result, path, bytes, NULL);
  // Every caller takes the folder of this path for the installation's,
  // whose records hold "\\server\share\..." for one on a share. Windows
  // names such a program so; Wine 8 names it "UNC\server\share\..." (its
  // "\\?\UNC\" form with the first four characters cut), which no module's
  // full path can otherwise begin with.
  if (length > 4 && SameNames1251(path, 4, "UNC\\", 4) && length + 2 < bytes) {
    // For "UNC\srv\x", 9 characters, the 5 from "srv" on and the terminator move two places to the
    // left. The two places in front become backslashes, which gives "\\srv\x" with 7.
    std::memmove(path + 2, path + 4, length - 4 + 1);
    path[0] = path[1] = '\\';
    length -= 2;
  }
  // The length has to follow the text: "\\?\C:\X" loses 4 of its 8 characters.
  return length ? length - DWORD(DropLongPathPrefix(path)) : 0;
}

DWORD GetCommandLine1251(char* line, DWORD bytes) {
  Clear(line, bytes);
  // All or nothing: a command line that does not fit gives 0 and an empty line, since a cut one
  // could carry a wrong argument.
  return Narrow(GetCommandLineW(), line, bytes, NULL) ? DWORD(std::strlen(line)) : 0;
}

HMODULE LoadLibraryEx1251(const char* path, DWORD flags) {
  CWideText wide(path);
  return wide.ok() ? LoadLibraryExW(wide.get(), NULL, flags) : NULL;
}

HRESULT SHGetFolderPath1251(int folder, char* path, wchar_t* unspellable) {
  // No size is passed, so path, and unspellable where given, must hold MAX_PATH characters.
  Clear(path, MAX_PATH);
  Clear(unspellable);
  wchar_t wide[MAX_PATH];
  HRESULT status = SHGetFolderPathW(NULL, folder, NULL, SHGFP_TYPE_CURRENT, wide);
  // S_FALSE, for a folder that does not exist, leaves here too with path empty. SUCCEEDED accepts
  // it, so callers should compare with S_OK.
  if (status != S_OK) return status;
  return Narrow(wide, path, MAX_PATH, unspellable) ? S_OK : HRESULT_FROM_WIN32(GetLastError());
}

HRESULT SHBrowseForFolder1251(HWND owner, const char* title, UINT flags, IMalloc* allocator, char* folder,
                              wchar_t* unspellable) {
  Clear(folder, MAX_PATH);
  Clear(unspellable);
  CWideText wideTitle(title);
  if (!wideTitle.ok()) return HRESULT_FROM_WIN32(GetLastError());
  // The browser writes the chosen folder's display name here; the path
  // comes from the item list.
  wchar_t displayName[MAX_PATH] = L"";
  BROWSEINFOW info = {};
  info.hwndOwner = owner;
  info.pszDisplayName = displayName;
  info.lpszTitle = wideTitle.get();
  info.ulFlags = flags;
  LPITEMIDLIST item = SHBrowseForFolderW(&info);
  // The user cancelled. A chosen item that is no file system folder ends in S_FALSE as well, with
  // folder empty.
  if (!item) return S_FALSE;
  wchar_t path[MAX_PATH];
  HRESULT status = S_FALSE;
  if (SHGetPathFromIDListW(item, path))
    status = Narrow(path, folder, MAX_PATH, unspellable) ? S_OK : HRESULT_FROM_WIN32(GetLastError());
  // The item list belongs to the caller of the browser and is freed whether or not its path could
  // be used. allocator has to be the shell's, which the list came from.
  allocator->Free(item);
  return status;
}

// --- The registry --------------------------------------------------------------

LONG RegCreateKeyEx1251(HKEY root, const char* path, DWORD options, REGSAM access, HKEY* key,
                        DWORD* disposition) {
  CWideText wide(path);
  // Registry calls return their error and do not promise to set the last error, so the
  // conversion's error becomes the return value here and in the functions below.
  if (!wide.ok()) return LONG(GetLastError());
  return RegCreateKeyExW(root, wide.get(), 0, NULL, options, access, NULL, key, disposition);
}

LONG RegOpenKeyEx1251(HKEY root, const char* path, DWORD options, REGSAM access, HKEY* key) {
  CWideText wide(path);
  if (!wide.ok()) return LONG(GetLastError());
  return RegOpenKeyExW(root, wide.get(), options, access, key);
}

LONG RegDeleteKeyEx1251(HKEY root, const char* path, REGSAM view) {
  CWideText wide(path);
  if (!wide.ok()) return LONG(GetLastError());
  typedef LONG(WINAPI * DeleteKeyExFn)(HKEY, LPCWSTR, REGSAM, DWORD);
  // Looked up by name because 32-bit XP does not have it, and an import it cannot resolve would
  // keep the exe from starting.
  DeleteKeyExFn deleteKeyEx =
      (DeleteKeyExFn)(void*)GetProcAddress(GetModuleHandleA("advapi32.dll"), "RegDeleteKeyExW");
  // view picks the 32-bit or the 64-bit registry. Without one, or on a system without the
  // function, the plain call deletes the key in the program's own view. Neither call deletes a key
  // that still has subkeys.
  if (view && deleteKeyEx) return deleteKeyEx(root, wide.get(), view, 0);
  return RegDeleteKeyW(root, wide.get());
}

LONG RegDeleteValue1251(HKEY key, const char* name) {
  // A NULL name stays NULL and means the key's default value.
  CWideText wide(name);
  if (!wide.ok()) return LONG(GetLastError());
  return RegDeleteValueW(key, wide.get());
}

LONG RegSetTextValue1251(HKEY key, const char* name, const char* text, DWORD type) {
  CWideText wideName(name);
  CWideText wideText(text);
  if (!wideName.ok() || !wideText.ok()) return LONG(GetLastError());
  // The registry wants the size in bytes with the terminator: "ab" is stored as (2 + 1) * 2 = 6.
  DWORD bytes = DWORD((wideText.length() + 1) * sizeof(wchar_t));
  return RegSetValueExW(key, wideName.get(), 0, type, (const BYTE*)wideText.get(), bytes);
}

LONG RegSetNumberValue1251(HKEY key, const char* name, DWORD number) {
  CWideText wide(name);
  if (!wide.ok()) return LONG(GetLastError());
  return RegSetValueExW(key, wide.get(), 0, REG_DWORD, (const BYTE*)&number, sizeof number);
}

LONG RegQueryTextValue1251(HKEY key, const char* name, char* text, DWORD bytes, DWORD* type) {
  Clear(text, bytes);
  DWORD found = REG_NONE;
  if (type) *type = REG_NONE;
  CWideText wideName(name);
  if (!wideName.ok()) return LONG(GetLastError());
  // Room for as many characters as text has bytes, and one more, so that
  // data without its terminator can be terminated here.
  CWideBuffer data(size_t(bytes) + 1);
  if (!data.ok()) return ERROR_NOT_ENOUGH_MEMORY;
  // The spare character is not offered to the platform. With 260 bytes it may write 520, which
  // fill characters 0 to 259, and index 260 stays free for the terminator set below.
  DWORD dataBytes = bytes * sizeof(wchar_t);
  LONG status = RegQueryValueExW(key, wideName.get(), NULL, &found, (BYTE*)data.get(), &dataBytes);
  // Reported before the status is looked at, so a caller learns the type of a value that is too
  // long or no text.
  if (type) *type = found;
  if (status != ERROR_SUCCESS) return status;
  if (found != REG_SZ && found != REG_EXPAND_SZ) return ERROR_UNSUPPORTED_TYPE;
  data.get()[dataBytes / sizeof(wchar_t)] = 0;
  if (ConvertWideTo1251(data.get(), text, bytes)) return ERROR_SUCCESS;
  // A text too long for the caller's buffer gives the error that the registry itself uses for
  // that.
  return GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ERROR_MORE_DATA : ERROR_NO_UNICODE_TRANSLATION;
}

namespace {

// The types whose data are characters and change size when converted; data of other types pass as
// they are.
bool IsTextType(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

}  // namespace

LONG RegQueryValueEx1251(HKEY key, const char* name, DWORD* type, BYTE* data, DWORD* bytes) {
  CWideText wideName(name);
  if (!wideName.ok()) return LONG(GetLastError());
  DWORD found = REG_NONE;
  DWORD wideBytes = 0;
  // Asks for type and size alone, since the type decides whether the caller's buffer can be filled
  // directly.
  LONG status = RegQueryValueExW(key, wideName.get(), NULL, &found, NULL, &wideBytes);
  if (type) *type = found;
  if (status != ERROR_SUCCESS) return status;
  if (!IsTextType(found)) return RegQueryValueExW(key, wideName.get(), NULL, type, data, bytes);
  // The value may grow between the two calls: read until it fits.
  for (int attempt = 0; attempt < 4; ++attempt) {
    // The added character also makes room for an odd last byte: 7 bytes get 4 characters, which
    // are 8 bytes.
    CWideBuffer wide(wideBytes / sizeof(wchar_t) + 1);
    if (!wide.ok()) return ERROR_NOT_ENOUGH_MEMORY;
    DWORD got = wideBytes;
    status = RegQueryValueExW(key, wideName.get(), NULL, &found, (BYTE*)wide.get(), &got);
    if (type) *type = found;
    if (status == ERROR_MORE_DATA) {
      // After ERROR_MORE_DATA got holds the size needed now, which the next attempt allocates.
      wideBytes = got;
      continue;
    }
    if (status != ERROR_SUCCESS) return status;
    // The value may have changed its type since the first call, and then has to be read as raw
    // bytes after all.
    if (!IsTextType(found)) return RegQueryValueExW(key, wideName.get(), NULL, type, data, bytes);
    // One byte a character; an odd last byte is no character.
    DWORD length = got / sizeof(wchar_t);
    // Sizes are told in 1251 bytes: "ab" with its terminator takes 6 bytes in the registry and 3
    // here. As with the platform's call, NULL data asks for the size only and succeeds.
    if (!data || *bytes < length) {
      *bytes = length;
      return data ? ERROR_MORE_DATA : ERROR_SUCCESS;
    }
    *bytes = length;
    if (length == 0) return ERROR_SUCCESS;
    BOOL usedDefault = FALSE;
    // Converted by count and not up to the first zero, so the separators of a REG_MULTI_SZ and a
    // stored terminator come through.
    if (std::wmemchr(wide.get(), kUndefinedCharacter, length) ||
        WideCharToMultiByte(kTextCodePage, WC_NO_BEST_FIT_CHARS, wide.get(), int(length), (char*)data, int(length),
                            NULL, &usedDefault) != int(length) ||
        usedDefault)
      return ERROR_NO_UNICODE_TRANSLATION;
    return ERROR_SUCCESS;
  }
  // Reached only when the value had outgrown its buffer in each of the four attempts.
  return ERROR_MORE_DATA;
}

LONG RegSetValueEx1251(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD bytes) {
  CWideText wideName(name);
  if (!wideName.ok()) return LONG(GetLastError());
  if (!IsTextType(type)) return RegSetValueExW(key, wideName.get(), 0, type, data, bytes);
  // Counted: zeros inside the data (REG_MULTI_SZ, a stored terminator)
  // stay zeros.
  CWideText wide((const char*)data, bytes);
  if (!wide.ok()) return LONG(GetLastError());
  // Each byte became one character, so the size doubles. No terminator is added to the count; the
  // caller's bytes must include it.
  return RegSetValueExW(key, wideName.get(), 0, type, (const BYTE*)wide.get(), bytes * DWORD(sizeof(wchar_t)));
}

LONG RegEnumKeyEx1251(HKEY key, DWORD index, char* name, DWORD bytes) {
  Clear(name, bytes);
  // A key's name has at most 255 characters.
  wchar_t wide[256];
  // Counted in characters with the terminator, so a name of 255 fits exactly.
  DWORD chars = sizeof wide / sizeof wide[0];
  LONG status = RegEnumKeyExW(key, index, wide, &chars, NULL, NULL, NULL, NULL);
  // The end of the list, ERROR_NO_MORE_ITEMS, passes through unchanged and is what a caller's loop
  // ends on.
  if (status != ERROR_SUCCESS) return status;
  if (ConvertWideTo1251(wide, name, bytes)) return ERROR_SUCCESS;
  // Differs from the end of the list, so a loop can step over a key whose name 1251 lacks and go
  // on with the next index.
  return GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ERROR_MORE_DATA : ERROR_NO_UNICODE_TRANSLATION;
}

// --- Program starts ------------------------------------------------------------

UINT WinExec1251(const char* command, UINT show) {
  CWideText wide(command);
  // Results follow WinExec's rule: a value above 31 means started, a lower one is an error.
  if (!wide.ok()) return ERROR_FILE_NOT_FOUND;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = WORD(show);
  PROCESS_INFORMATION process;
  if (!CreateProcessW(NULL, wide.get(), NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
    DWORD error = GetLastError();
    // An error of 32 or more would read as success. Access denied, 5, stays 5, while 740,
    // elevation required, becomes ERROR_BAD_FORMAT, 11.
    return error < 32 ? UINT(error) : UINT(ERROR_BAD_FORMAT);
  }
  // Returns once the program waits for input, or after 30 seconds at the latest; its outcome does
  // not change the result.
  WaitForInputIdle(process.hProcess, 30000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 33;
}

BOOL CreateProcess1251(const char* application, const char* commandLine, BOOL inheritHandles, DWORD flags,
                       const char* currentFolder, const STARTUPINFOA* startup, PROCESS_INFORMATION* process) {
  // Each of these may be NULL and then stays so: without application the command line names the
  // program, and without currentFolder it starts in this process's folder. startup itself is read
  // and must not be NULL.
  CWideText wideApplication(application);
  CWideText wideCommandLine(commandLine);
  CWideText wideFolder(currentFolder);
  CWideText wideDesktop(startup->lpDesktop);
  CWideText wideTitle(startup->lpTitle);
  if (!wideApplication.ok() || !wideCommandLine.ok() || !wideFolder.ok() || !wideDesktop.ok() || !wideTitle.ok())
    return FALSE;
  // Zeroed so that the reserved fields, which are not carried over from startup, are empty as the
  // platform demands.
  STARTUPINFOW wide = {};
  // The size is that of the plain structure, so flags must not announce an extended one.
  wide.cb = sizeof wide;
  wide.lpDesktop = wideDesktop.get();
  wide.lpTitle = wideTitle.get();
  wide.dwX = startup->dwX;
  wide.dwY = startup->dwY;
  wide.dwXSize = startup->dwXSize;
  wide.dwYSize = startup->dwYSize;
  wide.dwXCountChars = startup->dwXCountChars;
  wide.dwYCountChars = startup->dwYCountChars;
  wide.dwFillAttribute = startup->dwFillAttribute;
  // The flags decide which of the other fields the platform reads. Standard handles also need
  // inheritHandles, or the new program cannot use them.
  wide.dwFlags = startup->dwFlags;
  wide.wShowWindow = startup->wShowWindow;
  wide.hStdInput = startup->hStdInput;
  wide.hStdOutput = startup->hStdOutput;
  wide.hStdError = startup->hStdError;
  // The new program gets a copy of this process's environment. On success the caller owns both
  // handles in process and has to close them.
  return CreateProcessW(wideApplication.get(), wideCommandLine.get(), NULL, NULL, inheritHandles, flags, NULL,
                        wideFolder.get(), &wide, process);
}
