#include "demo/uninstaller/file_list.h"

#include <windows.h>

#include "demo/common/install_paths.h"
#include "demo/uninstaller/uninstaller_resources.h"

namespace {

bool IsSafeRelativePath(const std::string& path) {
  if (path.empty() || path.size() >= kPathCapacity) return false;
  if (path.find_first_of("/:*?\"<>|") != std::string::npos) return false;
  size_t start = 0;
  for (;;) {
    size_t end = path.find('\\', start);
    std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

}  // namespace

bool ParseFileList(const char* text, size_t length, std::vector<ListedFile>* files) {
  files->clear();
  size_t at = 0;
  while (at < length) {
    size_t end = at;
    while (end < length && text[end] != '\n') ++end;
    std::string line(text + at, end - at);
    at = end + 1;
    if (!line.empty() && line[line.size() - 1] == '\r') line.erase(line.size() - 1);
    if (line.empty()) continue;
    if (line.size() < 3 || (line[0] != 'A' && line[0] != 'W') || line[1] != '\t') return false;
    ListedFile file;
    file.inWorkFolder = line[0] == 'W';
    file.relativePath = line.substr(2);
    if (file.relativePath.find('\0') != std::string::npos || !IsSafeRelativePath(file.relativePath))
      return false;
    files->push_back(file);
  }
  return !files->empty();
}

bool LoadFileList(std::vector<ListedFile>* files) {
  HRSRC found = FindResourceA(NULL, MAKEINTRESOURCEA(IDR_FILE_LIST), RT_RCDATA);
  if (!found) return false;
  HGLOBAL loaded = LoadResource(NULL, found);
  const char* text = loaded ? static_cast<const char*>(LockResource(loaded)) : NULL;
  if (!text) return false;
  return ParseFileList(text, SizeofResource(NULL, found), files);
}
