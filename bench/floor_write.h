// The floor of every benchmark here: a container's files written with the
// least work Windows allows, one CreateFileA and one WriteFile per file,
// straight from memory. Nothing is shown, checked between pieces or copied.
#pragma once

#include <cstdint>

// Writes the container's files beneath targetFolder (folders made as needed,
// each once). bytes receives the file data written. False at the first
// folder, file or write that fails.
bool WriteContainerWhole(const void* container, const char* targetFolder, uint64_t* bytes);
