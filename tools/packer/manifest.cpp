/*
 * Turns two scanned roots into text, keeping each root's files in their stored order.
 */
#include "tools/packer/manifest.h"

namespace {

void AddLines(char tag, const PackedRoot& root, std::string* text) {
  // A root-level file has relativeDir "\", which leaves just its name.
  for (const PackedFile& file : root.files) {
    *text += tag;
    *text += '\t';
    *text += file.relativeDir.substr(1);  // no leading backslash
    *text += file.name;
    *text += '\n';
  }
}

}  // namespace

std::string ManifestText(const PackedRoot& app, const PackedRoot& work) {
  std::string text;
  AddLines('A', app, &text);
  AddLines('W', work, &text);
  return text;
}
