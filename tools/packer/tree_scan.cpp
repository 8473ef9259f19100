#include "tools/packer/tree_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "payload/payload_limits.h"
#include "tools/packer/codepage.h"
#include "tools/packer/pack_error.h"
#include "tools/packer/windows_names.h"

namespace {

std::string Count(size_t n) { return std::to_string(n); }

std::string NameIn1251(const std::string& hostPath, const std::string& name) {
  std::string converted;
  if (!IsValidUtf8(name)) throw PackError{hostPath, "name is not valid UTF-8"};
  if (!Utf8ToCp1251(name, &converted))
    throw PackError{hostPath, "name has a character that code page 1251 cannot represent"};
  std::string problem = WindowsNameProblem(converted);
  if (!problem.empty()) throw PackError{hostPath, "name " + problem};
  return converted;
}

// An added file's bytes must be there when the containers are packed.
uint64_t AddedFileSize(const std::string& hostPath) {
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0)
    throw PackError{hostPath, std::string("cannot be examined: ") + std::strerror(errno)};
  if (!S_ISREG(st.st_mode)) throw PackError{hostPath, "is not a regular file"};
  return uint64_t(st.st_size);
}

class Scanner {
 public:
  void ScanFolder(const std::string& hostDir, const std::string& relativeDir,
                  const std::vector<AddedFile>& addedFiles, std::vector<PackedFile>* files) {
    if (relativeDir.size() > kMaxPathChars)
      throw PackError{hostDir, "folder is " + Count(relativeDir.size()) +
                                   " characters deep inside the payload; at most " +
                                   Count(kMaxPathChars) + " fit"};
    std::vector<std::string> names = ListFolder(hostDir);
    if (names.empty() && addedFiles.empty() && relativeDir != "\\")
      std::fprintf(stderr,
                   "vpack: warning: %s: empty folder; the payload carries only files, so it will "
                   "not be created\n",
                   PrintablePath(hostDir).c_str());

    // Windows takes names that differ only in case for one; the second file
    // would overwrite the first on the user's disk.
    std::map<std::string, std::string> byFoldedName;
    auto claim = [&](const std::string& name, const std::string& name1251) {
      auto [it, fresh] = byFoldedName.emplace(FoldCase1251(name1251), name);
      if (fresh) return;
      if (it->second == name) throw PackError{hostDir + "/" + name, "is named twice to be added"};
      throw PackError{hostDir, "holds two names that differ only in letter case, which Windows "
                               "takes for one: '" + it->second + "' and '" + name + "'"};
    };

    for (const std::string& name : names) {
      std::string hostPath = hostDir + "/" + name;
      std::string name1251 = NameIn1251(hostPath, name);
      claim(name, name1251);
      struct stat st;
      if (lstat(hostPath.c_str(), &st) != 0)
        throw PackError{hostPath, std::string("cannot be examined: ") + std::strerror(errno)};
      if (S_ISLNK(st.st_mode))
        throw PackError{hostPath, "is a symbolic link; put the file or folder itself there"};
      if (S_ISDIR(st.st_mode)) {
        ScanFolder(hostPath, relativeDir + name1251 + "\\", {}, files);
      } else if (S_ISREG(st.st_mode)) {
        CheckReadable(hostPath);
        files->push_back(MakeEntry(hostPath, hostPath, relativeDir, name1251, uint64_t(st.st_size)));
      } else {
        throw PackError{hostPath, "is not a regular file or folder"};
      }
    }
    for (const AddedFile& added : addedFiles) {
      std::string shownPath = hostDir + "/" + added.name;
      std::string name1251 = NameIn1251(shownPath, added.name);
      if (std::find(names.begin(), names.end(), added.name) != names.end())
        throw PackError{shownPath, "is present already, but was named to be added"};
      claim(added.name, name1251);
      uint64_t size = 0;
      if (!added.hostPath.empty()) {
        size = AddedFileSize(added.hostPath);
        CheckReadable(added.hostPath);
      }
      files->push_back(MakeEntry(shownPath, added.hostPath, relativeDir, name1251, size));
    }
  }

 private:
  std::vector<std::string> ListFolder(const std::string& hostDir) {
    DIR* dir = opendir(hostDir.c_str());
    if (!dir) throw PackError{hostDir, std::string("cannot be listed: ") + std::strerror(errno)};
    std::vector<std::string> names;
    errno = 0;
    while (dirent* item = readdir(dir)) {
      if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0)
        names.push_back(item->d_name);
      errno = 0;
    }
    int readError = errno;
    closedir(dir);
    if (readError)
      throw PackError{hostDir, std::string("cannot be listed: ") + std::strerror(readError)};
    // Sorted so that the same tree always reports the same first fault.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Found now rather than half-way through writing the containers.
  static void CheckReadable(const std::string& hostPath) {
    int fd = open(hostPath.c_str(), O_RDONLY);
    if (fd < 0) throw PackError{hostPath, std::string("cannot be read: ") + std::strerror(errno)};
    close(fd);
  }

  // shown: the path that a message names; hostPath: where the bytes are,
  // empty for a name added by hand.
  PackedFile MakeEntry(const std::string& shown, const std::string& hostPath,
                       const std::string& relativeDir, const std::string& name1251,
                       uint64_t size) {
    if (name1251.size() > kMaxPathChars)
      throw PackError{shown, "file name is " + Count(name1251.size()) + " characters; at most " +
                                 Count(kMaxPathChars) + " fit"};
    // The source path is kRecordedRoot in front of the same tail, so this
    // also keeps it within its field.
    size_t tail = PayloadEntryTail(relativeDir.c_str(), name1251.c_str());
    if (MaxTargetForTail(tail) < kShortestTargetChars)
      throw PackError{shown, "path inside the payload is " + Count(tail - kKeptSuffixChars) +
                                 " characters; even in the shortest install folder (" +
                                 Count(kShortestTargetChars) + " characters), with " +
                                 Count(kKeptSuffixChars) + " for the suffix of a kept previous file, it would pass " +
                                 Count(kMaxPathChars)};
    PackedFile file;
    file.hostPath = hostPath;
    file.relativeDir = relativeDir;
    file.name = name1251;
    file.sourcePath = kRecordedRoot + relativeDir + name1251;
    file.size = size;
    return file;
  }
};

}  // namespace

const char kRecordedRoot[] = "C:";
static_assert(sizeof kRecordedRoot - 1 <= kShortestTargetChars,
              "a source path fits wherever the path inside the payload does");

PackedRoot ScanRoot(const std::string& root, const std::vector<AddedFile>& addedRootFiles) {
  struct stat st;
  if (stat(root.c_str(), &st) != 0)
    throw PackError{root, errno == ENOENT ? "no such folder"
                                          : std::string("cannot be examined: ") + std::strerror(errno)};
  if (!S_ISDIR(st.st_mode)) throw PackError{root, "not a folder"};
  char resolved[PATH_MAX];
  if (!realpath(root.c_str(), resolved))
    throw PackError{root, std::string("cannot be resolved: ") + std::strerror(errno)};

  PackedRoot packed;
  packed.hostRoot = resolved;
  Scanner scanner;
  scanner.ScanFolder(packed.hostRoot, "\\", addedRootFiles, &packed.files);
  // The entries of all levels in one order: that of their source paths,
  // byte by byte.
  std::sort(packed.files.begin(), packed.files.end(),
            [](const PackedFile& a, const PackedFile& b) { return a.sourcePath < b.sourcePath; });
  return packed;
}

void CheckFileCount(const PackedRoot& app, const PackedRoot& work) {
  // The list of written files is the tighter bound; the progress bar's
  // 16-bit range follows from it.
  static_assert(kMaxRecordedFiles <= kMaxProgressFiles, "the list bounds the progress bar");
  size_t total = app.files.size() + work.files.size();
  if (total > kMaxRecordedFiles)
    throw PackError{app.hostRoot + " and " + work.hostRoot,
                    "hold " + Count(total) + " files together; an installation records at most " +
                        Count(kMaxRecordedFiles)};
}
