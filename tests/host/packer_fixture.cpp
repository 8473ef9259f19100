/*
 * Builds folder trees on disk, runs the vpack program on them as a child process and takes the
 * resulting containers apart for comparison. A ScratchDir owns one temporary tree; WriteFile and
 * MakeFolders fill it, and its destructor removes it, listing folders with the same FolderNames
 * the tests call. RunVpack collects the child's output in temporary files and reads them after the
 * child has ended. A scratch folder or file that cannot be made throws, while reading a missing
 * file or folder gives an empty result.
 */
#include "tests/host/packer_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// lstat does not follow symbolic links, so a link is itself unlinked and the folder it points to
// stays untouched.
void RemoveTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    chmod(path.c_str(), 0700);  // a test may have locked it
    for (const std::string& name : FolderNames(path)) RemoveTree(path + "/" + name);
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

std::string Slurp(FILE* file) {
  std::string text;
  // The child wrote through a duplicate of this descriptor, which shares one file position, so
  // reading would otherwise start at the end.
  std::rewind(file);
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  std::fclose(file);
  return text;
}

}  // namespace

ScratchDir::ScratchDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/vpack-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable, zero-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
  char resolved[PATH_MAX];
  path_ = realpath(name.data(), resolved) ? resolved : name.data();
}

ScratchDir::~ScratchDir() { RemoveTree(path_); }

void MakeFolders(const std::string& path) {
  // Searching from 1 skips the leading slash: "/t/a" makes "/t" and then, with slash at npos, the
  // whole "/t/a". For a folder that exists already mkdir just fails, which is ignored.
  for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0755);
    if (slash == std::string::npos) break;
  }
}

void WriteFile(const std::string& path, const std::string& bytes) {
  MakeFolders(path.substr(0, path.rfind('/')));
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> FolderNames(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (!dir) return names;
  while (dirent* item = readdir(dir))
    if (std::strcmp(item->d_name, ".") && std::strcmp(item->d_name, "..")) names.push_back(item->d_name);
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

VpackRun RunVpack(const std::vector<std::string>& args, bool unprivileged) {
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  std::vector<char*> argv;
  std::string program = VPACK_PATH;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fileno(out), 1);
    dup2(fileno(err), 2);
    if (unprivileged && geteuid() == 0) {
      // The groups go first, since after setuid the process no longer has the right to change
      // them.
      if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(126);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  VpackRun run;
  // A child killed by a signal gives 128 plus its number, so SIGSEGV (11) reads as 139.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = Slurp(out);
  run.err = Slurp(err);
  return run;
}

std::vector<ReadEntry> ReadContainer(const std::string& bytes) {
  std::vector<ReadEntry> entries;
  if (bytes.size() < kPayloadCountBytes) return entries;
  uint32_t count = PayloadCount(bytes.data());
  size_t offset = PayloadDataOffset(count);
  // The first test of offset makes sure that the entry table fits in bytes before an entry is
  // read. An offset equal to the size is allowed, because an empty last file starts there.
  for (uint32_t i = 0; i < count && offset <= bytes.size(); ++i) {
    PayloadEntry raw;
    PayloadReadEntry(bytes.data(), i, &raw);
    ReadEntry entry;
    entry.sourcePath = std::string(raw.sourcePath, strnlen(raw.sourcePath, kPayloadTextBytes));
    entry.relativeDir = std::string(raw.relativeDir, strnlen(raw.relativeDir, kPayloadTextBytes));
    entry.name = PayloadFileName(raw);
    entry.size = raw.size;
    entry.dataOffset = offset;
    entry.data = bytes.substr(offset, size_t(raw.size));
    entry.zeroPadded = true;
    for (size_t k = entry.sourcePath.size(); k < kPayloadTextBytes; ++k)
      entry.zeroPadded &= raw.sourcePath[k] == 0;
    for (size_t k = entry.relativeDir.size(); k < kPayloadTextBytes; ++k)
      entry.zeroPadded &= raw.relativeDir[k] == 0;
    offset += size_t(raw.size);
    entries.push_back(entry);
  }
  return entries;
}
