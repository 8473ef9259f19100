// Writes one payload container's files beneath a target folder, with
// progress on the progress page, pause and cancel, and a record of every
// file created (g_extractedFiles) and of the previous file each one replaced
// (g_keptFiles, see payload/previous_files.h), so that a failed run can be
// rolled back. The container must have passed CheckContainer.
#pragma once

#include <cstdint>

// container: the container's first byte (read in place, never written);
// count: its number of entries; progressBase: files finished before this
// call; shared: folders made for it grant the Users group full access.
// False at the first failure or a cancellation, with g_errorText set.
bool ExtractContainer(const void* container, uint32_t count, const char* targetFolder, int progressBase,
                      bool shared);

// Texts of the extraction's failures.
extern const char kFolderFailedText[];
extern const char kFileFailedText[];
extern const char kWriteFailedText[];
extern const char kCancelledText[];
extern const char kTooManyFilesText[];
extern const char kNoMemoryText[];
extern const char kPathTooLongText[];
extern const char kCannotKeepText[];  // followed by a line with the file's path
extern const char kJournalFailedText[];
