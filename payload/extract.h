// Writes one payload container's files beneath a target folder, with
// progress on the progress page, pause and cancel, and a record of every
// file created and of the previous file each one replaced
// (g_extractedFiles, see payload/previous_files.h), so that a failed run
// can be rolled back. The container must have passed CheckContainer.
#pragma once

#include <cstdint>

// container: the container's first byte (read in place, never written);
// count: its number of entries; progressBase: files finished before this
// call; shared: folders made for it grant the Users group full access.
// False at the first failure or a cancellation, with g_errorText set.
bool ExtractContainer(const void* container, uint32_t count, const char* targetFolder, int progressBase,
                      bool shared);

// Data moves in pieces of this size; pause and cancel are answered before
// every piece, and the page's bar of the file moves after each.
const uint32_t kExtractPieceBytes = 64 * 1024;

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
