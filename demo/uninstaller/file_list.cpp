/*
 * Turns the list resource embedded in the program into root-and-path records: LoadFileList finds
 * the bytes and their size, ParseFileList splits and checks them.
 */
#include "demo/uninstaller/file_list.h"

#include <windows.h>

#include "integration/installation_log.h"
#include "demo/uninstaller/uninstaller_resources.h"

bool ParseFileList(const char* text, size_t length, std::vector<ListedFile>* files) {
  files->clear();
  for (const std::string& line : TextLines(text, length)) {
    // Letter, tab and one path character are the least a line can hold: "W\tx" gives path "x" in
    // the work folder.
    if (line.size() < 3 || (line[0] != 'A' && line[0] != 'W') || line[1] != '\t') return false;
    ListedFile file;
    file.inWorkFolder = line[0] == 'W';
    file.relativePath = line.substr(2);
    // A C string ends at the first NUL, so such a path could name another file once passed on.
    if (file.relativePath.find('\0') != std::string::npos || !IsSafeRelativePath(file.relativePath))
      return false;
    files->push_back(file);
  }
  // An empty list counts as failure.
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
