// Scratch trees for the packer tests and a way to run the real vpack on them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "payload/container_format.h"

// A fresh folder under the system's temporary folder, removed with all it
// holds (whatever its permissions) when the test ends.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

// Creates the file and every folder above it.
void WriteFile(const std::string& path, const std::string& bytes);
void MakeFolders(const std::string& path);
std::string ReadFile(const std::string& path);
// Names in a folder, sorted; empty when it does not exist.
std::vector<std::string> FolderNames(const std::string& path);

struct VpackRun {
  int exitCode;
  std::string out;
  std::string err;
};

// Runs vpack with these arguments. unprivileged: run as user nobody when
// the tests run as root (who can read anything), so that permission faults
// can be shown; the scratch tree must then be open to others.
VpackRun RunVpack(const std::vector<std::string>& args, bool unprivileged = false);

// A container read back with the installer's own reader.
struct ReadEntry {
  std::string sourcePath;
  std::string relativeDir;
  std::string name;
  uint64_t size;
  size_t dataOffset;
  std::string data;
  bool zeroPadded;  // every byte after both terminators is zero
};
std::vector<ReadEntry> ReadContainer(const std::string& bytes);

