#include "demo/uninstaller/removal.h"

#include <windows.h>

#include <algorithm>

#include "demo/common/install_paths.h"

bool DeleteInstalledFile(const char* path) {
  if (DeleteFileA(path)) return true;
  DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
  if (error == ERROR_ACCESS_DENIED) {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      SetFileAttributesA(path, attributes & ~FILE_ATTRIBUTE_READONLY);
      if (DeleteFileA(path)) return true;
    }
  }
  return false;
}

bool DeleteFileWhenReleased(const char* path) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (DeleteInstalledFile(path)) return true;
    Sleep(100);
  }
  return false;
}

bool IsVantorelShortcutPath(const char* path) {
  bool driveAbsolute = ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                       path[1] == ':' && path[2] == '\\';
  bool uncAbsolute = path[0] == '\\' && path[1] == '\\';
  return (driveAbsolute || uncAbsolute) && SameText(FileNamePart(path), "Vantorel.lnk");
}

namespace {

std::string WithoutTrailingBackslashes(const char* folder) {
  char text[kPathCapacity];
  if (!CopyPathText(text, folder)) return std::string();
  StripTrailingBackslashes(text);
  return text;
}

size_t Depth(const std::string& folder) {
  return static_cast<size_t>(std::count(folder.begin(), folder.end(), '\\'));
}

bool Deeper(const std::string& a, const std::string& b) {
  return Depth(a) > Depth(b);
}

}  // namespace

void CFolderSet::Add(const char* folder) {
  std::string text = WithoutTrailingBackslashes(folder);
  if (text.empty()) return;
  for (size_t i = 0; i < folders_.size(); ++i) {
    if (SameText(folders_[i].c_str(), text.c_str())) return;
  }
  folders_.push_back(text);
}

void CFolderSet::AddFoldersAlong(const char* root, const std::string& relativePath) {
  for (size_t slash = relativePath.find('\\'); slash != std::string::npos;
       slash = relativePath.find('\\', slash + 1)) {
    char folder[kPathCapacity];
    if (JoinPath(folder, root, relativePath.substr(0, slash).c_str())) Add(folder);
  }
}

void CFolderSet::RemoveEmptyOnes() const {
  std::vector<std::string> ordered = folders_;
  std::stable_sort(ordered.begin(), ordered.end(), Deeper);
  for (size_t i = 0; i < ordered.size(); ++i) RemoveDirectoryA(ordered[i].c_str());
}

bool FolderExists(const char* folder) {
  DWORD attributes = GetFileAttributesA(folder);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
