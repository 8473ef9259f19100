#include "tools/packer/tree_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>

#include "integration/installation_record.h"
#include "payload/payload_limits.h"
#include "tools/packer/codepage.h"
#include "tools/packer/windows_names.h"

namespace {

std::string Count(size_t n) { return std::to_string(n); }

std::string Failed(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The longest path inside the payload, folders, separators and name, that
// still fits beneath the longest default folder with a kept file's suffix.
size_t RoomInside() { return MaxTargetForTail(kLongestDefaultFolderChars) - kKeptSuffixChars; }

std::string RoomText(bool programFiles) {
  return "beneath the default " + std::string(programFiles ? "install" : "work") + " folder it has room for " +
         Count(RoomInside()) + ": an installed path holds " + Count(kMaxPathChars) +
         " characters, of which the longest default folder (C:\\Program Files (x86)\\Orvelstane\\Vantorel) "
         "takes " + Count(kLongestDefaultFolderChars) + " and the suffix of a kept replaced file " +
         Count(kKeptSuffixChars);
}

class Scanner {
 public:
  Scanner(bool programFiles, Findings* findings) : programFiles_(programFiles), findings_(findings) {}

  // measured: relativeDir holds the folders' names as the installer will
  // write them, so its length counts (a name that 1251 cannot spell has
  // none).
  void ScanFolder(const std::string& hostDir, const std::string& relativeDir, bool measured,
                  const std::vector<AddedFile>& addedFiles, PackedRoot* root) {
    // A folder already too deep for any file is named once, not with every
    // file beneath it.
    if (measured && relativeDir.size() + 1 > RoomInside()) {
      Problem(hostDir, "folder is " + Count(relativeDir.size()) +
                           " characters deep inside the payload, with its separators, so no file in it "
                           "fits; " + RoomText(programFiles_));
      measured = false;
    }
    std::vector<std::string> names;
    if (!ListFolder(hostDir, &names)) return;
    if (names.empty() && addedFiles.empty() && relativeDir != "\\")
      findings_->warnings.push_back(
          {hostDir, "empty folder; the payload carries only files, so it will not be created"});

    // Windows takes names that differ only in case for one; the second file
    // would overwrite the first on the user's disk.
    std::map<std::string, std::string> byFoldedName;
    auto claim = [&](const std::string& name, const std::string& name1251) {
      auto [it, fresh] = byFoldedName.emplace(FoldCase1251(name1251), name);
      if (fresh) return;
      if (it->second == name)
        Problem(hostDir + "/" + name, "is named twice to be added");
      else
        Problem(hostDir, "holds two names that differ only in letter case, which Windows takes for one: '" +
                             it->second + "' and '" + name + "'");
    };

    for (const std::string& name : names) {
      std::string hostPath = hostDir + "/" + name;
      std::string name1251;
      bool spelled = false;
      bool named = NameIn1251(hostPath, name, &name1251, &spelled);
      claim(name, name1251);
      struct stat st;
      if (lstat(hostPath.c_str(), &st) != 0) {
        Problem(hostPath, Failed("cannot be examined"));
      } else if (S_ISLNK(st.st_mode)) {
        Problem(hostPath, "is a symbolic link; put the file or folder itself there");
      } else if (S_ISDIR(st.st_mode)) {
        if (programFiles_ && relativeDir == "\\" && FoldCase1251(name1251) == FoldCase1251(kUninstallerFileName))
          Problem(hostPath, "is a folder; Remove starts Uninstall.exe from the install folder's root, so that "
                            "name must be a file there (without one, the build adds the project's "
                            "uninstaller)");
        ScanFolder(hostPath, relativeDir + name1251 + "\\", measured && spelled, {}, root);
        CheckOwnName(hostPath, relativeDir, name1251);
      } else if (S_ISREG(st.st_mode)) {
        CheckOwnName(hostPath, relativeDir, name1251);
        CheckReadable(hostPath);
        AddEntry(hostPath, hostPath, relativeDir, name1251, uint64_t(st.st_size), measured && named, root);
      } else {
        Problem(hostPath, "is not a regular file or folder");
      }
    }
    for (const AddedFile& added : addedFiles) {
      std::string shownPath = hostDir + "/" + added.name;
      std::string name1251;
      bool spelled = false;
      bool named = NameIn1251(shownPath, added.name, &name1251, &spelled);
      if (std::find(names.begin(), names.end(), added.name) != names.end())
        Problem(shownPath, "is present already, but was named to be added");
      else
        claim(added.name, name1251);
      uint64_t size = 0;
      if (!added.hostPath.empty() && AddedFileSize(added.hostPath, &size)) CheckReadable(added.hostPath);
      AddEntry(shownPath, added.hostPath, relativeDir, name1251, size, measured && named, root);
      ++root->addedFiles;
    }
  }

 private:
  void Problem(const std::string& path, const std::string& reason) { findings_->problems.push_back({path, reason}); }

  // The installer writes workpath, the installation log and the run journal
  // into the install folder itself; a payload file of such a name would be
  // overwritten, or taken for the installation's record.
  void CheckOwnName(const std::string& hostPath, const std::string& relativeDir, const std::string& name1251) {
    if (programFiles_ && relativeDir == "\\" && IsInstallerOwnFileName(name1251.c_str()))
      Problem(hostPath, "takes the name of a file the installer itself writes into the install folder's root "
                        "(workpath, its installation log, its run journal); rename it");
  }

  // False (with the problem) when Windows or code page 1251 cannot hold the
  // name. spelled: name1251 holds the name as the installer will write it;
  // otherwise it holds the name's own bytes, enough to tell names apart.
  bool NameIn1251(const std::string& hostPath, const std::string& name, std::string* name1251, bool* spelled) {
    *name1251 = name;
    *spelled = false;
    if (!IsValidUtf8(name)) return Problem(hostPath, "name is not valid UTF-8"), false;
    if (!Utf8ToCp1251(name, name1251)) {
      *name1251 = name;
      return Problem(hostPath, "name has a character that code page 1251 cannot represent"), false;
    }
    *spelled = true;
    std::string problem = WindowsNameProblem(*name1251);
    if (!problem.empty()) return Problem(hostPath, "name " + problem), false;
    return true;
  }

  bool ListFolder(const std::string& hostDir, std::vector<std::string>* names) {
    DIR* dir = opendir(hostDir.c_str());
    if (!dir) return Problem(hostDir, Failed("cannot be listed")), false;
    errno = 0;
    while (dirent* item = readdir(dir)) {
      if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0)
        names->push_back(item->d_name);
      errno = 0;
    }
    int readError = errno;
    closedir(dir);
    if (readError) {
      errno = readError;
      return Problem(hostDir, Failed("cannot be listed")), false;
    }
    // Sorted so that the same tree always reports its problems in the same
    // order.
    std::sort(names->begin(), names->end());
    return true;
  }

  // Found now rather than half-way through writing the containers.
  void CheckReadable(const std::string& hostPath) {
    int fd = open(hostPath.c_str(), O_RDONLY);
    if (fd < 0) return Problem(hostPath, Failed("cannot be read"));
    close(fd);
  }

  // An added file's bytes must be there when the containers are packed.
  bool AddedFileSize(const std::string& hostPath, uint64_t* size) {
    struct stat st;
    if (stat(hostPath.c_str(), &st) != 0) return Problem(hostPath, Failed("cannot be examined")), false;
    if (!S_ISREG(st.st_mode)) return Problem(hostPath, "is not a regular file"), false;
    *size = uint64_t(st.st_size);
    return true;
  }

  // shown: the path that a message names; hostPath: where the bytes are,
  // empty for a name added by hand. Every file is listed, a refused one
  // too, so that the file count is the tree's own.
  void AddEntry(const std::string& shown, const std::string& hostPath, const std::string& relativeDir,
                const std::string& name1251, uint64_t size, bool measured, PackedRoot* root) {
    // The same rule as the folder page's, for the longest default folder.
    size_t tail = PayloadEntryTail(relativeDir.c_str(), name1251.c_str());
    size_t room = programFiles_ ? InstallFolderRoom(tail, true) : WorkFolderRoom(tail);
    if (measured && room < kLongestDefaultFolderChars)
      Problem(shown, "path inside the payload is " + Count(tail - kKeptSuffixChars) + " characters; " +
                         RoomText(programFiles_));
    PackedFile file;
    file.hostPath = hostPath;
    file.relativeDir = relativeDir;
    file.name = name1251;
    // Within its field: kRecordedRoot is no longer than the default folder.
    file.sourcePath = kRecordedRoot + relativeDir + name1251;
    file.size = size;
    root->files.push_back(file);
  }

  bool programFiles_;
  Findings* findings_;
};

void ScanRoot(const std::string& root, bool programFiles, const std::vector<AddedFile>& addedRootFiles,
              PackedRoot* packed, Findings* findings) {
  packed->hostRoot = root;
  struct stat st;
  if (stat(root.c_str(), &st) != 0) {
    findings->problems.push_back({root, errno == ENOENT ? "no such folder" : Failed("cannot be examined")});
    return;
  }
  if (!S_ISDIR(st.st_mode)) return findings->problems.push_back({root, "not a folder"});
  char resolved[PATH_MAX];
  if (!realpath(root.c_str(), resolved)) return findings->problems.push_back({root, Failed("cannot be resolved")});
  packed->hostRoot = resolved;
  Scanner(programFiles, findings).ScanFolder(packed->hostRoot, "\\", true, addedRootFiles, packed);
  // The entries of all levels in one order: that of their source paths,
  // byte by byte.
  std::sort(packed->files.begin(), packed->files.end(),
            [](const PackedFile& a, const PackedFile& b) { return a.sourcePath < b.sourcePath; });
}

void CheckFileCount(const ScannedPayload& payload, Findings* findings) {
  // The list of written files is the tighter bound; the progress bar's
  // 16-bit range follows from it.
  static_assert(kMaxRecordedFiles <= kMaxProgressFiles, "the list bounds the progress bar");
  size_t total = payload.app.files.size() + payload.work.files.size();
  if (total <= kMaxRecordedFiles) return;
  size_t added = payload.app.addedFiles;
  findings->problems.push_back(
      {payload.app.hostRoot + " and " + payload.work.hostRoot,
       "hold " + Count(total) + " files together" +
           (added ? ", counting the " + Count(added) + " that the build adds to the application's folder" : "") +
           "; an installation records at most " + Count(kMaxRecordedFiles)});
}

}  // namespace

const char kRecordedRoot[] = "C:";
static_assert(sizeof kRecordedRoot - 1 <= kLongestDefaultFolderChars,
              "a source path fits wherever the path inside the payload does");

ScannedPayload ScanPayload(const std::string& appRoot, const std::string& workRoot,
                           const std::vector<AddedFile>& addedAppFiles) {
  ScannedPayload payload;
  ScanRoot(appRoot, true, addedAppFiles, &payload.app, &payload.findings);
  ScanRoot(workRoot, false, {}, &payload.work, &payload.findings);
  CheckFileCount(payload, &payload.findings);
  return payload;
}
