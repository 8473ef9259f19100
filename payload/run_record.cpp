#include "payload/run_record.h"

#include "integration/installation_record.h"

#include "payload/container_format.h"
#include "payload/crc32.h"
#include "payload/previous_files.h"
#include "payload/test_end.h"
#include "shell/path_text.h"

namespace {

void AddContainer(const void* container, uint32_t count, bool inWorkFolder, InstallationLog* log) {
  const unsigned char* data = static_cast<const unsigned char*>(container) + PayloadDataOffset(count);
  for (uint32_t i = 0; i < count; ++i) {
    PayloadEntry entry;
    PayloadReadEntry(container, i, &entry);
    entry.sourcePath[kPayloadTextBytes - 1] = 0;
    entry.relativeDir[kPayloadTextBytes - 1] = 0;
    // relativeDir is "\" or "\dir\": the log's paths have no leading backslash.
    LoggedFile file = {inWorkFolder, std::string(entry.relativeDir + 1) + PayloadFileName(entry), entry.size,
                       Crc32(data, size_t(entry.size))};
    data += entry.size;
    log->files.push_back(file);
    AddFoldersOfFile(inWorkFolder, file.relativePath, log);
  }
}

}  // namespace

InstallationLog RunLog(const void* program, uint32_t programCount, const void* work, uint32_t workCount,
                       const char* workDir, const std::vector<PreviousValue>& previous) {
  InstallationLog log;
  log.workDir = workDir;
  AddContainer(program, programCount, false, &log);
  AddContainer(work, workCount, true, &log);
  log.previousValues = previous;
  return log;
}

bool RecordRunInLog(const char* installDir, InstallationLog run) {
  InstallationLog earlier;
  bool present;
  // A log that cannot be read is replaced by this run's: it names nothing
  // that could be trusted.
  if (ReadInstallationLogFile(installDir, &earlier, &present)) MergeInstallationLogs(earlier, &run);
  // The earlier log, and what a run ended by force left of a new one, are
  // kept and recorded like the payload's files: undoing this run puts the
  // earlier log back.
  char path[MAX_PATH];
  char kept[MAX_PATH];
  for (const char* name : {kLogFileName, kLogPartialFileName})
    if (!JoinPath(path, installDir, name) || KeepPreviousFile(path, kept) != kKept)
      return false;
  bool written = WriteInstallationLogFile(installDir, run);
  NoteChangeForTest();
  return written;
}
