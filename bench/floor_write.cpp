#include "bench/floor_write.h"

#include <windows.h>

#include <string>

#include "payload/container_format.h"

namespace {

// Every folder along path, from the first below the drive; the results are
// not needed, because the file's creation tells whether the folder is there.
void MakeFolders(const std::string& path) {
  for (size_t i = 3; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '\\') CreateDirectoryA(path.substr(0, i).c_str(), NULL);
}

}  // namespace

bool WriteContainerWhole(const void* container, const char* targetFolder, uint64_t* bytes) {
  *bytes = 0;
  uint32_t count = PayloadCount(container);
  const unsigned char* data = static_cast<const unsigned char*>(container) + PayloadDataOffset(count);
  std::string madeFolder;
  for (uint32_t i = 0; i < count; ++i) {
    PayloadEntry entry;
    PayloadReadEntry(container, i, &entry);
    std::string folder = std::string(targetFolder) + entry.relativeDir;
    folder.pop_back();  // relativeDir ends with a backslash
    if (folder != madeFolder) {
      MakeFolders(folder);
      madeFolder = folder;
    }
    std::string path = folder + "\\" + PayloadFileName(entry);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, data, DWORD(entry.size), &written, NULL) && written == entry.size;
    CloseHandle(file);
    if (!ok) return false;
    data += entry.size;
    *bytes += entry.size;
  }
  return true;
}
