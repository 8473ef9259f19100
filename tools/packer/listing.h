// A readable table of a container's entries, to check what a build embeds.
// The container is checked against its own length on the way, which the
// installer never does.
#pragma once

#include <string>

std::string ListContainer(const std::string& path);  // throws PackError
