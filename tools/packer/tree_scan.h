// Reading a packing root: every regular file beneath it becomes one payload
// entry. Everything that would make the installer fail or write something
// else than the maker sees here is refused now, with a PackError.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PackedFile {
  std::string hostPath;     // where the bytes are read from; empty for a name added by hand
  std::string sourcePath;   // code page 1251, below kRecordedRoot: C:\dir\name
  std::string relativeDir;  // code page 1251: "\" or "\dir\" or "\dir\sub\"
  std::string name;         // code page 1251
  uint64_t size = 0;
};

struct PackedRoot {
  std::string hostRoot;  // absolute, as given after resolving links
  std::vector<PackedFile> files;  // in byte order of sourcePath
};

// The folder that every entry's source path names in place of the packing
// machine's own, so that the same files make the same container wherever
// they lie (the installer takes only the file name from it). It is the
// shortest install folder, so a source path fits wherever the path inside
// the payload fits.
extern const char kRecordedRoot[];

// A file that joins the root of the installed folder without being in the
// packed folder: the project's uninstaller for a maker's folder that has
// none. hostPath empty: only the name is known yet (for the list of files,
// which the uninstaller itself is made from).
struct AddedFile {
  std::string name;  // UTF-8
  std::string hostPath;
};

// The added files are checked and sorted like the root's own.
PackedRoot ScanRoot(const std::string& root, const std::vector<AddedFile>& addedRootFiles = {});

// Both roots go into one installation, which records every file it writes
// in a list of kMaxRecordedFiles places.
void CheckFileCount(const PackedRoot& app, const PackedRoot& work);
