/*
 * Checks, lists and clears files, folders and registry keys on the machine where the tests run.
 * Paths come in as narrow text and are widened for the system calls, and names found are turned
 * back. Listing and removal both walk folders through ForEachEntry, which makes no calls for a
 * folder it cannot open. RemoveTree and DeleteKeyTree judge success by looking again at the end,
 * not by whether each step worked.
 */
#include "tests/support/machine.h"

#include "tests/support/wide_text.h"

namespace {

DWORD Attributes(const std::string& path) { return GetFileAttributesW(TextToWide(path).c_str()); }

// Calls found for each entry of the folder but "." and "..".
template <typename Found>
void ForEachEntry(const std::string& folder, Found found) {
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(TextToWide(folder + "\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = WideToText(entry.cFileName);
    if (name != "." && name != "..") found(name, (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
}

void DeleteAnyFile(const std::string& path) {
  std::wstring wide = TextToWide(path);
  // DeleteFileW refuses a read-only file, so that attribute is cleared first.
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(wide.c_str());
}

void ListFiles(const std::string& root, const std::string& relative, std::vector<std::string>* files) {
  ForEachEntry(relative.empty() ? root : root + "\\" + relative, [&](const std::string& name, bool isFolder) {
    std::string child = relative.empty() ? name : relative + "\\" + name;
    if (isFolder)
      ListFiles(root, child, files);
    else
      files->push_back(child);
  });
}

}  // namespace

bool FileExists(const std::string& path) {
  DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path) {
  DWORD attributes = Attributes(path);
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // as a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::string> NamesInFolder(const std::string& folder) {
  std::vector<std::string> names;
  ForEachEntry(folder, [&](const std::string& name, bool) { names.push_back(name); });
  return names;
}

// A path that was never there also gives true. RemoveDirectoryW takes only an empty folder, so a
// single file that stays makes the result false.
bool RemoveTree(const std::string& path) {
  if (FileExists(path)) DeleteAnyFile(path);
  ForEachEntry(path, [&](const std::string& name, bool isFolder) {
    std::string child = path + "\\" + name;
    if (isFolder)
      RemoveTree(child);
    else
      DeleteAnyFile(child);
  });
  RemoveDirectoryW(TextToWide(path).c_str());
  return Attributes(path) == INVALID_FILE_ATTRIBUTES;
}

bool DeleteKeyTree(HKEY root, const char* path, REGSAM view) {
  std::wstring widePath = TextToWide(path);
  HKEY key;
  if (RegOpenKeyExW(root, widePath.c_str(), 0, KEY_ALL_ACCESS | view, &key) == ERROR_SUCCESS) {
    // With NULL this empties the key but leaves the key itself, which RegDeleteKeyExW then removes
    // in the same registry view.
    RegDeleteTreeW(key, NULL);
    RegCloseKey(key);
    RegDeleteKeyExW(root, widePath.c_str(), view, 0);
  }
  if (RegOpenKeyExW(root, widePath.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return true;
  RegCloseKey(key);
  return false;
}

std::vector<std::string> ListFilesBeneath(const std::string& folder) {
  std::vector<std::string> files;
  ListFiles(folder, "", &files);
  return files;
}
