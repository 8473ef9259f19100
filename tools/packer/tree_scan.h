// Reading a packing root: every regular file beneath it becomes one payload
// entry. Everything that would make the installer fail or write something
// else than the maker sees here is refused now, with a PackError.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PackedFile {
  std::string hostPath;     // where the bytes are read from; empty for a name added by hand
  std::string sourcePath;   // code page 1251, Windows form: Z:\root\dir\name
  std::string relativeDir;  // code page 1251: "\" or "\dir\" or "\dir\sub\"
  std::string name;         // code page 1251
  uint64_t size = 0;
};

struct PackedRoot {
  std::string hostRoot;  // absolute, as given after resolving links
  std::vector<PackedFile> files;  // in byte order of sourcePath
};

// addedRootFiles: names (UTF-8) of files that are not in the root yet but
// will be at the root of the installed folder; they are checked and sorted
// like the others and have no hostPath.
PackedRoot ScanRoot(const std::string& root, const std::vector<std::string>& addedRootFiles = {});

// Both roots go into one installation, which records every file it writes
// in a list of kMaxRecordedFiles places.
void CheckFileCount(const PackedRoot& app, const PackedRoot& work);
