// The places that tests/support/with_unix_links.sh plants before a test
// runs (see there): Unix symbolic links, which Wine 8 shows as reparse
// points.
#pragma once

const char kLinksRoot[] = "C:\\vantorel-links";
const char kLinksSystem[] = "C:\\vantorel-links\\system";
const char kLinksAllUsers[] = "C:\\vantorel-links\\allusers";
const char kLinksTemp[] = "C:\\vantorel-links\\temp";
const char kLinksTemp2[] = "C:\\vantorel-links\\temp2";
const char kLinksWork[] = "C:\\vantorel-links\\work\\Orvelstane\\Vantorel";
const char kLinksReal[] = "C:\\vantorel-links\\real";
const char kLinksTempLink[] = "C:\\vantorel-links\\templink";
