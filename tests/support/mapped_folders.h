// The share and the drive that tests/support/with_mapped_folders.sh maps
// onto folders of the prefix before a test runs; the same place through
// its mapping and through the folder behind it.
#pragma once

const char kMappedShare[] = "\\\\vantorel-nas\\setup";
const char kMappedShareFolder[] = "C:\\vantorel-mapped\\share";
const char kMappedDrive[] = "R:";
const char kMappedDriveFolder[] = "C:\\vantorel-mapped\\drive";
