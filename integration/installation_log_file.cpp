// The installation log on disk: read whole, written new and renamed over.
#include "integration/installation_log.h"

#include <windows.h>

#include "integration/installation_record.h"
#include "payload/payload_limits.h"
#include "shell/platform_text.h"

namespace {

// Longer than any log of 1000 files: a file this size is not ours.
const DWORD kMaxLogBytes = 4 * 1024 * 1024;

bool LogPath(const char* installDir, const char* name, std::string* path) {
  *path = std::string(installDir) + "\\" + name;
  return path->size() <= kMaxPathChars;
}

bool ReadWhole(HANDLE file, std::string* text) {
  DWORD high = 0;
  DWORD size = GetFileSize(file, &high);
  if (size == INVALID_FILE_SIZE || high != 0 || size > kMaxLogBytes) return false;
  text->resize(size);
  DWORD got = 0;
  return size == 0 || (ReadFile(file, &(*text)[0], size, &got, NULL) && got == size);
}

}  // namespace

bool ReadInstallationLogFile(const char* installDir, InstallationLog* log, bool* present) {
  *log = InstallationLog();
  *present = false;
  std::string path;
  if (!LogPath(installDir, kLogFileName, &path)) return false;
  HANDLE file = CreateFile1251(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    // Anything but a missing file (in use, access denied) is a log that is
    // there and cannot be read.
    *present = error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
    return false;
  }
  *present = true;
  std::string text;
  bool readable = ReadWhole(file, &text);
  CloseHandle(file);
  return readable && ParseInstallationLog(text.data(), text.size(), log);
}

bool WriteInstallationLogFile(const char* installDir, const InstallationLog& log) {
  std::string partial;
  std::string path;
  if (!LogPath(installDir, kLogPartialFileName, &partial) || !LogPath(installDir, kLogFileName, &path)) return false;
  std::string text = FormatInstallationLog(log);
  HANDLE file = CreateFile1251(partial.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool whole = WriteFile(file, text.data(), DWORD(text.size()), &written, NULL) && written == text.size();
  whole = FlushFileBuffers(file) && whole;
  whole = CloseHandle(file) && whole;
  // Renamed over the old log only once it is whole on disk: a run ended by
  // force leaves the old log or the new one.
  if (!whole || !MoveFileEx1251(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFile1251(partial.c_str());
    return false;
  }
  return true;
}
