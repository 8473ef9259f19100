// Captions that every floor of the installer puts on its message boxes.
#pragma once

// Every failure the user is told about on the interface thread.
extern const char kErrorCaption[];
