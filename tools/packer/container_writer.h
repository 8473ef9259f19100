// Writing a packed root as a payload container (layout in
// payload/container_format.h).
#pragma once

#include <cstdint>

#include "tools/packer/output_file.h"
#include "tools/packer/tree_scan.h"

// The container's length: count, directory, data.
uint64_t ContainerBytes(const PackedRoot& root);

// The installer is a 32-bit program that maps both containers from its own
// resources, so together they must stay well inside its address space
// (at most 1 GiB; container_writer.cpp says why).
void CheckPayloadSize(const PackedRoot& app, const PackedRoot& work, Findings* findings);

// Throws PackError when a file cannot be read or has changed since the scan.
// Returns the CRC-32 of the bytes written.
uint32_t WriteContainer(const PackedRoot& root, PendingFile* out);

// The checksums resource (layout in payload/container_format.h).
void WriteSums(uint32_t programCrc, uint32_t workCrc, PendingFile* out);
