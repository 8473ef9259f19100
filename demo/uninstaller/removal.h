// Deleting what an installation wrote on disk: its files, its shortcuts, and
// the folders that this leaves empty.
#pragma once

#include <string>
#include <vector>

// Deletes one file. A file that is already gone counts as deleted; a
// read-only one is made writable first. False when it is still there.
bool DeleteInstalledFile(const char* path);

// The same, retrying for a few seconds: for the original Uninstall.exe, whose
// image the system may hold a moment after its process has ended.
bool DeleteFileWhenReleased(const char* path);

// A path from the registry is deleted as a shortcut only when it is an
// absolute path of a file named "Vantorel.lnk": the values are not trusted
// to name anything else.
bool IsVantorelShortcutPath(const char* path);

// Folders that may be left empty. Each is removed only when it is empty
// (RemoveDirectoryA fails on any other), deepest first, so that a folder
// emptied by removing its last sub-folder goes too.
class CFolderSet {
 public:
  virtual ~CFolderSet() {}
  void Add(const char* folder);
  // Every folder along relativePath (a file's path beneath root), not root.
  void AddFoldersAlong(const char* root, const std::string& relativePath);
  void RemoveEmptyOnes() const;

 private:
  std::vector<std::string> folders_;
};

// True when the folder exists (after the removal: it was not empty).
bool FolderExists(const char* folder);
