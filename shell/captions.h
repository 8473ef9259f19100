// Captions that every floor of the installer puts on its message boxes.
#pragma once

// Every failure the user is told about on the interface thread.
extern const char kErrorCaption[];
// The installer's title: the owner window's, and the caption of what the
// installer asks or says as a whole (another program runs; a folder of
// someone else's).
extern const char kInstallerTitle[];
