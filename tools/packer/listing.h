// A readable table of a container's entries, to check what a build embeds.
// The container is first checked against its own length, as the installer
// checks it before it uses any field (payload/container_check.h).
#pragma once

#include <string>

std::string ListContainer(const std::string& path);  // throws PackError
