// The installation log on disk: read whole, written new and renamed over.
#include "integration/installation_log.h"

#include <windows.h>

#include <cstdio>

#include "integration/installation_record.h"
#include "payload/payload_limits.h"

namespace {

// Longer than any log of 1000 files: a file this size is not ours.
const long kMaxLogBytes = 4 * 1024 * 1024;

bool LogPath(const char* installDir, const char* name, std::string* path) {
  *path = std::string(installDir) + "\\" + name;
  return path->size() <= kMaxPathChars;
}

}  // namespace

bool ReadInstallationLogFile(const char* installDir, InstallationLog* log, bool* present) {
  *log = InstallationLog();
  *present = false;
  std::string path;
  if (!LogPath(installDir, kLogFileName, &path)) return false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  *present = true;
  std::string text;
  char piece[4096];
  size_t got;
  while ((got = std::fread(piece, 1, sizeof piece, file)) > 0 && long(text.size()) <= kMaxLogBytes)
    text.append(piece, got);
  bool readable = !std::ferror(file) && long(text.size()) <= kMaxLogBytes;
  std::fclose(file);
  return readable && ParseInstallationLog(text.data(), text.size(), log);
}

bool WriteInstallationLogFile(const char* installDir, const InstallationLog& log) {
  std::string partial;
  std::string path;
  if (!LogPath(installDir, kLogPartialFileName, &partial) || !LogPath(installDir, kLogFileName, &path)) return false;
  std::string text = FormatInstallationLog(log);
  std::FILE* file = std::fopen(partial.c_str(), "wb");
  if (!file) return false;
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  written = std::fflush(file) == 0 && written;
  written = std::fclose(file) == 0 && written;
  // Renamed over the old log only once it is whole on disk: a run ended by
  // force leaves the old log or the new one.
  if (!written || !MoveFileExA(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileA(partial.c_str());
    return false;
  }
  return true;
}
