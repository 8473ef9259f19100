/*
 * Builds the path and command texts of an installation and recognises such texts when they are
 * read back. Building joins the install folder with a fixed file name in Build; recognising takes
 * a text apart with SplitPath and compares name and folder separately. Names are compared through
 * SameNames1251 and folders through SameRecordFolder, which ignores trailing backslashes. The
 * functions keep no state between calls.
 */
#include "integration/installation_record.h"

#include <cstring>

#include "payload/name_rules.h"
#include "payload/payload_limits.h"
#include "payload/workpath.h"

namespace {

bool SameLength(const char* a, const char* b, size_t length) { return SameNames1251(a, length, b, length); }

// The length a folder text keeps without its trailing backslashes; a drive
// root keeps its own ("C:\").
size_t FolderLength(const char* folder) {
  // "C:\X\\" counts as 4 characters, "C:\X", while "C:\" stays 3, because "C:" alone means the
  // drive's current folder. A text of backslashes only gives 0.
  size_t length = std::strlen(folder);
  while (length > 0 && folder[length - 1] == '\\' && !(length == 3 && StartsWithDriveRoot(folder))) --length;
  return length;
}

bool Build(const char* installDir, const char* before, const char* name, const char* after, std::string* out) {
  *out = std::string(before) + installDir + "\\" + name + after;
  // The limit applies to the whole text, quotes and arguments included. A text that is too long is
  // cleared, so no cut-off path can be used by mistake.
  if (out->size() <= kMaxPathChars) return true;
  out->clear();
  return false;
}

// The folder part of path (without its last backslash) and the name after it.
bool SplitPath(const char* path, std::string* folder, const char** name) {
  // The name handed back points into path and lives only as long as path does; the folder is a
  // copy. Without a backslash both outputs are left alone.
  const char* slash = std::strrchr(path, '\\');
  if (!slash) return false;
  folder->assign(path, size_t(slash - path));
  *name = slash + 1;
  return true;
}

// The program a command starts ("\"C:\X\Vantorel.exe\" \"%1\"", or unquoted
// up to the first blank) is a Vantorel.exe; its folder into folder.
bool CommandStartsVantorel(const char* command, std::string* folder) {
  const char* start = command;
  const char* end;
  if (*start == '"') {
    ++start;
    end = std::strchr(start, '"');
    if (!end) return false;
  } else {
    // An unquoted path with a blank ends early: "C:\My Apps\x.exe" gives "C:\My", whose name "My"
    // does not match.
    end = std::strchr(start, ' ');
    if (!end) end = start + std::strlen(start);
  }
  std::string program(start, size_t(end - start));
  const char* name;
  return SplitPath(program.c_str(), folder, &name) && SameRecordText(name, kProgramFileName);
}

}  // namespace

// Expects a bare file name; one with a folder before it does not match.
bool IsInstallerOwnFileName(const char* name) {
  const char* const names[] = {kWorkpathFileName, kLogFileName, kLogPartialFileName, kJournalFileName};
  for (const char* own : names)
    if (SameRecordText(name, own)) return true;
  return false;
}

bool ProgramPathText(const char* installDir, std::string* out) {
  return Build(installDir, "", kProgramFileName, "", out);
}

bool QuotedProgramText(const char* installDir, std::string* out) {
  return Build(installDir, "\"", kProgramFileName, "\"", out);
}

bool OpenCommandText(const char* installDir, std::string* out) {
  // The shell puts the opened file's path in place of %1; the quotes keep a path with blanks
  // together as one argument.
  return Build(installDir, "\"", kProgramFileName, "\" \"%1\"", out);
}

bool IconReferenceText(const char* installDir, std::string* out) {
  return Build(installDir, "", kProgramFileName, ",0", out);
}

bool UninstallCommandText(const char* installDir, std::string* out) {
  return Build(installDir, "\"", kUninstallerFileName, "\"", out);
}

unsigned long EstimatedSizeKilobytes(uint64_t bytes) {
  // Rounds up: 1025 bytes give 1 + 1 = 2, and 0 stays 0. Adding 1023 before dividing could
  // overflow for sizes near the 64-bit limit. Results beyond 32 bits are capped.
  uint64_t kilobytes = bytes / 1024 + (bytes % 1024 != 0);
  return kilobytes > 0xFFFFFFFFu ? 0xFFFFFFFFul : (unsigned long)kilobytes;
}

// The first three texts do not depend on installDir, which is why IsVantorelValueText may pass an
// empty one for them.
bool OurValueText(OurValueData data, const char* installDir, std::string* out) {
  switch (data) {
    case kDataApplicationKey:
      *out = kApplicationKey;
      return true;
    case kDataContentType:
      *out = "application/package";
      return true;
    case kDataPerceivedType:
      *out = "package";
      return true;
    case kDataOpenCommand:
      return OpenCommandText(installDir, out);
    case kDataIconReference:
      return IconReferenceText(installDir, out);
  }
  out->clear();
  return false;
}

bool SameRecordText(const char* a, const char* b) { return SameNames1251(a, b); }

bool SameRecordText(const std::string& a, const std::string& b) {
  return SameNames1251(a.data(), a.size(), b.data(), b.size());
}

bool SameRecordFolder(const char* a, const char* b) {
  size_t length = FolderLength(a);
  // Two empty folders are not the same: a missing folder must not match another missing one.
  return length > 0 && FolderLength(b) == length && SameLength(a, b, length);
}

bool CommandStartsProgramIn(const char* command, const char* installDir) {
  std::string folder;
  return CommandStartsVantorel(command, &folder) && SameRecordFolder(folder.c_str(), installDir);
}

// Unlike CommandStartsProgramIn, this accepts the program in any folder, so the values of an
// installation elsewhere are recognised too.
bool IsVantorelValueText(OurValueData data, const char* text) {
  std::string folder;
  switch (data) {
    case kDataApplicationKey:
    case kDataContentType:
    case kDataPerceivedType: {
      std::string ours;
      return OurValueText(data, "", &ours) && SameRecordText(text, ours.c_str());
    }
    case kDataOpenCommand:
      return CommandStartsVantorel(text, &folder);
    case kDataIconReference: {
      size_t length = std::strlen(text);
      // Only icon index 0 is accepted, and something must stand before the ",0". The suffix is cut
      // off so that the rest can be split as a path.
      if (length <= 2 || std::strcmp(text + length - 2, ",0") != 0) return false;
      std::string program(text, length - 2);
      const char* name;
      return SplitPath(program.c_str(), &folder, &name) && SameRecordText(name, kProgramFileName);
    }
  }
  return false;
}

// Accepts the shortcut's name in three places: the common desktop, the common programs folder, and
// the kMakersFolderName folder directly below the latter.
bool IsOurShortcutPath(const char* path, const char* commonDesktop, const char* commonPrograms) {
  std::string folder;
  const char* name;
  if (!SplitPath(path, &folder, &name) || !SameRecordText(name, kShortcutFileName)) return false;
  if (SameRecordFolder(folder.c_str(), commonDesktop) || SameRecordFolder(folder.c_str(), commonPrograms))
    return true;
  return !MakersShortcutFolder(path, commonPrograms).empty();
}

std::string MakersShortcutFolder(const char* path, const char* commonPrograms) {
  std::string folder;
  const char* name;
  if (!SplitPath(path, &folder, &name) || !SameRecordText(name, kShortcutFileName)) return std::string();
  std::string menu;
  const char* makers;
  // The second split peels off one more level, so the folder must lie directly in commonPrograms
  // and not deeper. An empty result means no match.
  if (!SplitPath(folder.c_str(), &menu, &makers) || !SameRecordText(makers, kMakersFolderName) ||
      !SameRecordFolder(menu.c_str(), commonPrograms))
    return std::string();
  return folder;
}

const FileTypeTop* FileTypeTopOf(const char* key) {
  for (const FileTypeTop& top : kFileTypeTops) {
    size_t length = std::strlen(top.key);
    // The length test comes first so that key[length] stays within the string. The character there
    // must end the key or start a subkey: a top "ab" matches "ab" and "ab\c" but not "abc".
    if (std::strlen(key) >= length && SameLength(key, top.key, length) && (key[length] == 0 || key[length] == '\\'))
      return &top;
  }
  return nullptr;
}
