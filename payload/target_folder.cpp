#include "payload/target_folder.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "payload/name_rules.h"
#include "payload/payload_limits.h"
#include "shell/path_text.h"

namespace {

bool Refuse(char* problem, const char* format, const char* text) {
  std::snprintf(problem, kFolderProblemBytes, format, text);
  return false;
}

// The ANSI functions would take a best-fit copy ("Café" becomes "Cafe") or
// a "?" for a character the code page lacks, and create a folder other than
// the one typed. Only a text that converts back to itself is exact.
bool ExactAnsi(const wchar_t* typed, char* text, char* problem) {
  BOOL usedDefault = FALSE;
  int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, typed, -1, text, MAX_PATH, NULL, &usedDefault);
  if (bytes == 0) {
    std::snprintf(problem, kFolderProblemBytes, "Слишком длинный путь к папке\nДопустимо не более %d символов",
                  MAX_PATH - 1);
    return false;
  }
  wchar_t back[MAX_PATH];
  bool same = !usedDefault && MultiByteToWideChar(CP_ACP, 0, text, -1, back, MAX_PATH) > 0 &&
              std::wcscmp(back, typed) == 0;
  if (same) return true;
  // Name the first character that does not survive the round trip.
  for (const wchar_t* c = typed; *c; ++c) {
    int units = (*c >= 0xD800 && *c < 0xDC00 && c[1]) ? 2 : 1;
    char one[8];
    wchar_t again[4] = {0};
    BOOL lost = FALSE;
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, c, units, one, sizeof(one), NULL, &lost);
    if (n <= 0 || lost || MultiByteToWideChar(CP_ACP, 0, one, n, again, 4) != units ||
        std::wmemcmp(again, c, units) != 0) {
      unsigned long code = units == 2 ? 0x10000ul + ((c[0] - 0xD800ul) << 10) + (c[1] - 0xDC00ul) : c[0];
      std::snprintf(problem, kFolderProblemBytes,
                    "Путь к папке содержит символ U+%04lX, которого нет в кодировке Windows (1251).\n"
                    "Выберите папку, имя которой состоит из русских или латинских букв, цифр и знаков.",
                    code);
      return false;
    }
    c += units - 1;
  }
  return Refuse(problem, "Путь к папке нельзя записать в кодировке Windows (1251):\n%s", text);
}

const char* FaultText(NameFault fault) {
  switch (fault) {
    case kNameControlCharacter:
      return "содержит управляющий символ";
    case kNameForbiddenCharacter:
      return "содержит недопустимый символ";
    case kNameTrailingDot:
      return "оканчивается точкой, которую Windows отбросит";
    case kNameTrailingSpace:
      return "оканчивается пробелом, который Windows отбросит";
    case kNameDevice:
      return "это имя устройства Windows";
    case kNameFits:
      break;
  }
  return "";
}

// Every part after the drive, as typed: the canonical form would already
// have dropped a trailing dot or turned "NUL" into a device path.
bool PartsAreNames(const char* text, char* problem) {
  const char* part = text + 3;
  while (*part) {
    const char* end = part;
    while (*end && !IsPathSeparator(*end)) ++end;
    size_t length = size_t(end - part);
    bool navigation = (length == 1 && part[0] == '.') || (length == 2 && part[0] == '.' && part[1] == '.');
    char bad = 0;
    NameFault fault = length && !navigation ? WindowsNameFault(part, length, &bad) : kNameFits;
    if (fault != kNameFits) {
      char name[MAX_PATH];
      std::memcpy(name, part, length);
      name[length] = 0;
      std::snprintf(problem, kFolderProblemBytes, "Недопустимое имя в пути к папке: \"%s\" %s", name,
                    FaultText(fault));
      return false;
    }
    part = *end ? end + 1 : end;
  }
  return true;
}

bool InsideWindowsFolder(const char* folder) {
  char windows[MAX_PATH];
  UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
  return length > 0 && length < MAX_PATH && PathWithinFolder(folder, windows);
}

// Finds the first part of the path that exists and is not a folder.
bool PassesThroughFile(const char* folder, char* file) {
  size_t length = std::strlen(folder);
  for (size_t end = 3; end <= length; ++end) {
    if (end < length && folder[end] != '\\') continue;
    std::memcpy(file, folder, end);
    file[end] = 0;
    DWORD attributes = GetFileAttributesA(file);
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
  }
  return false;
}

}  // namespace

bool CanonicalTargetFolder(const wchar_t* typed, char* folder, char* problem) {
  char text[MAX_PATH];
  if (!ExactAnsi(typed, text, problem)) return false;
  // "\\?\C:\X" is C:\X; the ANSI path functions do not take the prefix.
  const char* path = text;
  if (std::strncmp(path, "\\\\?\\", 4) == 0) path += 4;
  if (!StartsWithDriveRoot(path))
    return Refuse(problem, "Укажите полный путь к папке, начиная с буквы диска (например, C:\\Vantorel):\n%s", text);
  if (!PartsAreNames(path, problem)) return false;
  DWORD length = GetFullPathNameA(path, MAX_PATH, folder, NULL);
  if (length == 0 || length >= MAX_PATH) {
    folder[0] = 0;
    return Refuse(problem, "Слишком длинный путь к папке:\n%s", text);
  }
  while (length > 3 && folder[length - 1] == '\\') folder[--length] = 0;
  if (InsideWindowsFolder(folder)) return Refuse(problem, "Нельзя устанавливать в папку Windows:\n%s", folder);
  char file[MAX_PATH];
  if (PassesThroughFile(folder, file))
    return Refuse(problem, "Папку нельзя создать: на её месте или на пути к ней находится файл\n%s", file);
  return true;
}
