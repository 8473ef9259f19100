// After a run that stands (Install, Repair): the installation log gets the
// run's folders and every file it wrote, merged with the log of the earlier
// runs (integration/installation_log.h).
#pragma once

#include <cstdint>
#include <vector>

#include "integration/installation_log.h"

// The log of one run: every entry of both containers (their sizes and the
// CRC-32 of their data), the folders they lie in, the work folder, and
// previous, what the shared registry values held before this run wrote them.
InstallationLog RunLog(const void* program, uint32_t programCount, const void* work, uint32_t workCount,
                       const char* workDir, const std::vector<PreviousValue>& previous);

// Merges the run's log with the one in installDir and writes it there.
// False when it could not be written; the old log then stays as it was.
bool RecordRunInLog(const char* installDir, InstallationLog run);
