// The places that tests/support/with_unix_links.sh plants before a test
// runs (see there): Unix symbolic links, which Wine 8 shows as reparse
// points.
#pragma once

#include <string>

const char kLinksRoot[] = "C:\\vantorel-links";
const char kLinksSystem[] = "C:\\vantorel-links\\system";
const char kLinksAllUsers[] = "C:\\vantorel-links\\allusers";
const char kLinksTemp[] = "C:\\vantorel-links\\temp";
const char kLinksTemp2[] = "C:\\vantorel-links\\temp2";
const char kLinksWork[] = "C:\\vantorel-links\\work\\Orvelstane\\Vantorel";
const char kLinksReal[] = "C:\\vantorel-links\\real";
const char kLinksTempLink[] = "C:\\vantorel-links\\templink";

// A link planted while the test runs, in the place of a folder the test has
// taken away (nothing may be at link; its folder must exist), to target (a
// folder that exists): the planter that with_unix_links.sh runs beside the
// test makes it, and this waits until the link shows as a reparse point.
// Without target, the link at link is taken away (never what it points to;
// Wine's DeleteFile and RemoveDirectory would act on the target).
enum PlantResult {
  kPlanted,
  kNoPlanter,    // not run through with_unix_links.sh: the test is to be skipped
  kNotPlanted,   // problem says why
};
PlantResult PlantUnixLink(const std::string& link, const std::string& target, std::string* problem);
PlantResult TakeAwayUnixLink(const std::string& link, std::string* problem);
