#include "payload/target_folder.h"

#include <cstdio>
#include <cstring>

#include "payload/name_rules.h"
#include "payload/payload_limits.h"
#include "shell/path_text.h"
#include "shell/platform_text.h"
#include "shell/russian_plural.h"

namespace {

bool Refuse(char* problem, const char* format, const char* text) {
  std::snprintf(problem, kFolderProblemBytes, format, text);
  return false;
}

// The ANSI functions would take a best-fit copy ("Café" becomes "Cafe") or
// a "?" for a character the code page lacks, and create a folder other than
// the one typed. Only a text that 1251 holds exactly is taken.
bool Exact1251(const wchar_t* typed, char* text, char* problem) {
  if (ConvertWideTo1251(typed, text, MAX_PATH)) return true;
  bool tooLong = GetLastError() == ERROR_INSUFFICIENT_BUFFER;
  unsigned long code = FirstCharacterOutside1251(typed);
  if (tooLong || !code) {
    std::snprintf(problem, kFolderProblemBytes, "Слишком длинный путь к папке\nДопустимо не более %d %s",
                  MAX_PATH - 1, RussianPlural(MAX_PATH - 1, "символа", "символов", "символов"));
    return false;
  }
  std::snprintf(problem, kFolderProblemBytes,
                "Путь к папке содержит символ U+%04lX, которого нет в кодировке Windows (1251).\n"
                "Выберите папку, имя которой состоит из русских или латинских букв, цифр и знаков.",
                code);
  return false;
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

const char kNotAFullPathText[] =
    "Укажите полный путь к папке, начиная с буквы диска или с имени сервера "
    "(например, C:\\Vantorel или \\\\server\\share\\Vantorel):\n%s";

// A drive's folder "C:\..." or a share's "\\server\share\...", whose server
// and share are names, not "." or ".." ("\\.\" and "\\?\" name devices).
bool IsFullPath(const char* path) {
  size_t root = VolumeRootLength(path);
  if (root == 0) return false;
  if (StartsWithDriveRoot(path)) return true;
  for (const char* part = path + 2; part < path + root;) {
    const char* end = part;
    while (*end && !IsPathSeparator(*end)) ++end;
    if (*part == '.' && (end == part + 1 || (end == part + 2 && part[1] == '.'))) return false;
    if (*part == '?') return false;
    part = end + 1;
  }
  return true;
}

// Every part after the drive (a share's server and name among them), as
// typed: the canonical form would already have dropped a trailing dot or
// turned "NUL" into a device path.
bool PartsAreNames(const char* text, char* problem) {
  const char* part = text + (StartsWithDriveRoot(text) ? 3 : 2);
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
  UINT length = GetWindowsDirectory1251(windows, MAX_PATH);
  return length > 0 && length < MAX_PATH && PathWithinFolder(folder, windows);
}

// Finds the first part of the path below its volume's root that exists
// and is not a folder.
bool PassesThroughFile(const char* folder, char* file) {
  size_t length = std::strlen(folder);
  for (size_t end = VolumeRootLength(folder); end <= length; ++end) {
    if (end < length && folder[end] != '\\') continue;
    std::memcpy(file, folder, end);
    file[end] = 0;
    DWORD attributes = GetFileAttributes1251(file);
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
  }
  return false;
}

}  // namespace

bool CanonicalTargetFolder(const wchar_t* typed, char* folder, char* problem) {
  char text[MAX_PATH];
  if (!Exact1251(typed, text, problem)) return false;
  // "\\?\C:\X" is C:\X and "\\?\UNC\server\share\X" is \\server\share\X,
  // the forms every later step and the records of the installation use.
  char path[MAX_PATH];
  CopyPath(path, text);
  DropLongPathPrefix(path);
  if (!IsFullPath(path)) return Refuse(problem, kNotAFullPathText, text);
  if (!PartsAreNames(path, problem)) return false;
  DWORD length = GetFullPathName1251(path, MAX_PATH, folder);
  if (length == 0 || length >= MAX_PATH) {
    folder[0] = 0;
    return Refuse(problem, "Слишком длинный путь к папке:\n%s", text);
  }
  while (length > 3 && folder[length - 1] == '\\') folder[--length] = 0;
  // ".." above a share's name leaves no share.
  if (!IsFullPath(folder)) return Refuse(problem, kNotAFullPathText, text);
  // Remove would have to take the payload's files out from among the
  // drive's or the share's own; the installer, like NSIS by default, does
  // not install there.
  if (IsVolumeRoot(folder))
    return Refuse(problem,
                  "Нельзя устанавливать в корень диска или общей сетевой папки, где файлы программы смешались бы "
                  "с чужими; укажите папку внутри (например, C:\\Vantorel):\n%s",
                  folder);
  if (InsideWindowsFolder(folder)) return Refuse(problem, "Нельзя устанавливать в папку Windows:\n%s", folder);
  char file[MAX_PATH];
  if (PassesThroughFile(folder, file))
    return Refuse(problem, "Папку нельзя создать: на её месте или на пути к ней находится файл\n%s", file);
  return true;
}

bool RegisteredTargetFolder(const char* registered, char* folder, char* problem) {
  char text[MAX_PATH];
  CopyPath(text, registered);
  size_t length = std::strlen(text);
  for (size_t i = 0; i < length; ++i)
    if (text[i] == '/') text[i] = '\\';
  while (length > 0 && text[length - 1] == '\\') text[--length] = 0;
  if (!IsBareDrive(text) && !IsFullPath(text)) return Refuse(problem, kNotAFullPathText, registered);
  CopyPath(folder, text);
  return true;
}

void ShownTargetFolder(const char* folder, char* shown) {
  CopyPath(shown, folder);
  if (IsBareDrive(shown)) AppendPath(shown, "\\");
}
