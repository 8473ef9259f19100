// Reading the two packing roots: every regular file beneath them becomes
// one payload entry. Everything that would make the installer fail, or
// write something else than the maker sees here, is a problem; the whole
// tree is read and every problem found before anything is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/packer/pack_error.h"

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
  size_t addedFiles = 0;          // of them, joined by --add-app
};

// The folder that every entry's source path names in place of the packing
// machine's own, so that the same files make the same container wherever
// they lie (the installer takes only the file name from it). It is no
// longer than any install folder, so a source path fits wherever the path
// inside the payload fits.
extern const char kRecordedRoot[];

// A file that joins the root of the installed folder without being in the
// packed folder: the project's uninstaller for a maker's folder that has
// none. hostPath empty: only the name is known yet (for the list of files,
// which the uninstaller itself is made from).
struct AddedFile {
  std::string name;  // UTF-8
  std::string hostPath;
};

struct ScannedPayload {
  PackedRoot app;   // resource 109, installed into the install folder
  PackedRoot work;  // resource 110, installed into the work folder
  Findings findings;
};

// Both roots are read together: one installation writes both, and its
// limits (files recorded, folder lengths) hold for the two at once. The
// added files are checked and sorted like the program root's own.
ScannedPayload ScanPayload(const std::string& appRoot, const std::string& workRoot,
                           const std::vector<AddedFile>& addedAppFiles);
