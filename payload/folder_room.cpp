#include "payload/folder_room.h"

#include <cstdio>
#include <cstring>

#include "payload/container_format.h"
#include "payload/payload_limits.h"
#include "payload/payload_resources.h"
#include "shell/path_text.h"
#include "shell/platform_text.h"
#include "shell/russian_plural.h"

namespace {

// A container is read only once it has passed every check: a damaged count
// or text must not be followed through the directory.
const void* ContainerOf(int id) {
  Payload payload;
  if (LoadPayload(&payload) != kPayloadReady) return NULL;
  return id == kPayloadProgramResource ? payload.program : payload.work;
}

// The payload's longest tail, or 0 when the container cannot be had (the
// worker then reports the missing resource itself).
size_t LongestTailOf(int id) {
  const void* container = ContainerOf(id);
  return container ? PayloadLongestTail(container) : 0;
}

uint64_t BytesOf(int id) {
  const void* container = ContainerOf(id);
  return container ? PayloadTotalBytes(container) : 0;
}

bool FolderFits(const char* folder, size_t limit, char* problem) {
  if (FolderTextLength(folder) <= limit) return true;
  std::snprintf(problem, kRoomProblemBytes, "Слишком длинный путь к папке:\n%s\nДопустимо не более %u %s", folder,
                (unsigned)limit, RussianPlural((unsigned long)limit, "символа", "символов", "символов"));
  return false;
}

// The volume a folder will lie on, found from its deepest part that exists
// now, and that part's free space for this user.
struct Volume {
  char root[MAX_PATH];
  uint64_t freeBytes;
  uint64_t neededBytes;
};

bool FindVolume(const char* folder, Volume* volume) {
  char existing[MAX_PATH];
  CopyPath(existing, folder);
  // A registered drive's root may be "C:", which alone names the drive's
  // current folder.
  if (IsBareDrive(existing)) AppendPath(existing, "\\");
  size_t root = VolumeRootLength(existing);
  if (root == 0) return false;
  // A share's root is asked with its separator.
  bool share = IsPathSeparator(existing[0]);
  if (share && !IsPathSeparator(existing[root - 1]) && AppendPath(existing, "\\") == S_OK) ++root;
  // The deepest part that exists now, the root at the most.
  while (GetFileAttributes1251(existing) == INVALID_FILE_ATTRIBUTES) {
    size_t length = std::strlen(existing);
    if (length <= root) return false;
    while (length > root && !IsPathSeparator(existing[length - 1])) --length;
    while (length > root && IsPathSeparator(existing[length - 1])) --length;
    existing[length] = 0;
  }
  // The free space of a share is the share's own. Windows' GetVolumePathName
  // names a share's root as well; Wine's names none.
  if (share) {
    std::memcpy(volume->root, existing, root);
    volume->root[root] = 0;
  } else if (!GetVolumePathName1251(existing, volume->root, MAX_PATH)) {
    CopyPath(volume->root, existing);
  }
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceEx1251(existing, &available, NULL, NULL)) return false;
  volume->freeBytes = available.QuadPart;
  return true;
}

// Kilobytes for the message, at most what 32 bits hold: the needed figure
// rounded up, the free one down, so that the two never read as enough.
unsigned long Kilobytes(uint64_t bytes, bool roundUp) {
  uint64_t kb = (bytes + (roundUp ? 1023 : 0)) / 1024;
  return kb > 0xFFFFFFFFu ? 0xFFFFFFFFul : (unsigned long)kb;
}

bool VolumeSuffices(const Volume& volume, char* problem) {
  if (volume.neededBytes <= volume.freeBytes) return true;
  std::snprintf(problem, kRoomProblemBytes, "Недостаточно места на диске %s\nНужно: %lu КБ, свободно: %lu КБ",
                volume.root, Kilobytes(volume.neededBytes, true), Kilobytes(volume.freeBytes, false));
  return false;
}

}  // namespace

size_t MaxInstallFolderChars(bool registry) {
  return InstallFolderRoom(LongestTailOf(kPayloadProgramResource), registry);
}

size_t MaxWorkFolderChars() { return WorkFolderRoom(LongestTailOf(kPayloadWorkResource)); }

bool PayloadIntact(char* problem) {
  Payload payload;
  if (LoadPayload(&payload) != kPayloadDamaged) return true;
  std::snprintf(problem, kRoomProblemBytes, "%s", kPayloadDamagedText);
  return false;
}

bool InstallFolderFits(const char* folder, bool registry, char* problem) {
  return FolderFits(folder, MaxInstallFolderChars(registry), problem);
}

bool WorkFolderFits(const char* folder, char* problem) { return FolderFits(folder, MaxWorkFolderChars(), problem); }

bool TargetFoldersFit(const char* installDir, const char* workDir, bool registry, char* problem) {
  // A damaged installer is refused here, before the pages create a folder.
  return PayloadIntact(problem) && InstallFolderFits(installDir, registry, problem) &&
         WorkFolderFits(workDir, problem);
}

bool TargetSpaceSuffices(const char* installDir, const char* workDir, char* problem) {
  Volume install = {};
  Volume work = {};
  // A volume that cannot be asked is left to the extraction, which reports
  // a full disk by itself.
  if (!FindVolume(installDir, &install) || !FindVolume(workDir, &work)) return true;
  install.neededBytes = BytesOf(kPayloadProgramResource);
  work.neededBytes = BytesOf(kPayloadWorkResource);
  if (SameNames1251(install.root, work.root)) {
    install.neededBytes += work.neededBytes;
    return VolumeSuffices(install, problem);
  }
  return VolumeSuffices(install, problem) && VolumeSuffices(work, problem);
}
