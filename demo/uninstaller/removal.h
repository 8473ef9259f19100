// What the uninstaller deletes apart from the record's removal
// (integration/removal.h): the original Uninstall.exe, once its starter has
// ended.
#pragma once

// Deletes one file, retrying for up to 15 seconds: for the original
// Uninstall.exe, whose image the system may hold a moment after its process
// has ended, or a second starter that waits to be refused. A file already
// gone counts as deleted.
bool DeleteFileWhenReleased(const char* path);

// True when the folder exists (after the removal: it was not empty).
bool FolderExists(const char* folder);
