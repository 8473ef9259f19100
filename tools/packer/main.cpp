// vpack: makes the installer's payload containers on the build machine.
//
//   vpack pack --app APPROOT --work WORKROOT [--add-app FILE]... --out-app OUT109 --out-work OUT110
//              [--out-sums OUT111]
//   vpack check --app APPROOT --work WORKROOT [--add-app NAME]...
//   vpack manifest --app APPROOT --work WORKROOT [--add-app NAME]... --out FILE
//   vpack list CONTAINER
//
// --add-app puts one more file at the root of the installed folder: for pack
// the file itself (it keeps its name), for check and manifest only the name,
// since the file (the uninstaller) is made from the manifest.
//
// pack, check and manifest read both roots whole and report every problem
// they find, one line each, then their number; with any problem nothing is
// written. check only reports, so that a build can refuse the folders
// before it compiles anything. Warnings (empty folders, which the payload
// cannot carry) are printed by pack alone, the one step of a build that
// leaves the folders out. OUT111 gets the containers' checksums; an
// installer without them refuses to run.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "tools/packer/container_writer.h"
#include "tools/packer/listing.h"
#include "tools/packer/manifest.h"
#include "tools/packer/output_file.h"
#include "tools/packer/pack_error.h"
#include "tools/packer/tree_scan.h"

namespace {

const char kUsage[] =
    "usage: vpack pack --app APPROOT --work WORKROOT [--add-app FILE]... --out-app OUT109 --out-work OUT110\n"
    "                  [--out-sums OUT111]\n"
    "       vpack check --app APPROOT --work WORKROOT [--add-app NAME]...\n"
    "       vpack manifest --app APPROOT --work WORKROOT [--add-app NAME]... --out FILE\n"
    "       vpack list CONTAINER\n";

struct Options {
  std::map<std::string, std::string> single;  // option -> value
  std::vector<std::string> addApp;
};

int UsageError(const std::string& problem) {
  std::fprintf(stderr, "vpack: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

// Reads "--name value" pairs; false (after the message) on anything else.
bool ParseOptions(int argc, char** argv, const std::vector<std::string>& required,
                  const std::vector<std::string>& optional, bool allowAddApp, Options* options) {
  auto listed = [](const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  for (int i = 2; i < argc; i += 2) {
    std::string name = argv[i];
    bool known = name == "--add-app" ? allowAddApp : listed(required, name) || listed(optional, name);
    if (!known) return UsageError("unknown option " + name), false;
    if (i + 1 >= argc) return UsageError(name + " needs a value"), false;
    if (name == "--add-app") {
      options->addApp.push_back(argv[i + 1]);
    } else if (!options->single.emplace(name, argv[i + 1]).second) {
      return UsageError(name + " is given twice"), false;
    }
  }
  for (const std::string& name : required)
    if (!options->single.count(name)) return UsageError(name + " is missing"), false;
  return true;
}

std::string LastComponent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// added: the files joined to the program root, by name alone or with the
// file they are read from.
ScannedPayload Scan(const Options& options, bool addedFromFiles) {
  std::vector<AddedFile> added;
  for (const std::string& path : options.addApp)
    added.push_back(addedFromFiles ? AddedFile{LastComponent(path), path} : AddedFile{path, ""});
  return ScanPayload(options.single.at("--app"), options.single.at("--work"), added);
}

int Pack(const Options& options) {
  ScannedPayload payload = Scan(options, true);
  CheckPayloadSize(payload.app, payload.work, &payload.findings);
  if (!ReportFindings(payload.findings, true)) return 1;
  PendingFile appOut(options.single.at("--out-app"));
  PendingFile workOut(options.single.at("--out-work"));
  uint32_t appCrc = WriteContainer(payload.app, &appOut);
  uint32_t workCrc = WriteContainer(payload.work, &workOut);
  appOut.Finish();
  workOut.Finish();
  auto sums = options.single.find("--out-sums");
  if (sums != options.single.end()) {
    PendingFile sumsOut(sums->second);
    WriteSums(appCrc, workCrc, &sumsOut);
    sumsOut.Finish();
    sumsOut.Commit();
  }
  appOut.Commit();
  workOut.Commit();
  return 0;
}

int Check(const Options& options) {
  ScannedPayload payload = Scan(options, false);
  // Without the added files' bytes, which pack counts as well.
  CheckPayloadSize(payload.app, payload.work, &payload.findings);
  return ReportFindings(payload.findings, false) ? 0 : 1;
}

int Manifest(const Options& options) {
  ScannedPayload payload = Scan(options, false);
  if (!ReportFindings(payload.findings, false)) return 1;
  std::string text = ManifestText(payload.app, payload.work);
  PendingFile out(options.single.at("--out"));
  out.Write(text.data(), text.size());
  out.Commit();
  return 0;
}

int List(const std::string& path) {
  std::string table = ListContainer(path);
  std::fputs(table.c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int Run(int argc, char** argv) {
  if (argc < 2) return UsageError("no command");
  std::string command = argv[1];
  Options options;
  if (command == "pack") {
    if (!ParseOptions(argc, argv, {"--app", "--work", "--out-app", "--out-work"}, {"--out-sums"}, true,
                      &options))
      return 2;
    if (options.single["--out-app"] == options.single["--out-work"])
      return UsageError("--out-app and --out-work name the same file");
    if (options.single.count("--out-sums") && (options.single["--out-sums"] == options.single["--out-app"] ||
                                               options.single["--out-sums"] == options.single["--out-work"]))
      return UsageError("--out-sums names the file of a container");
    return Pack(options);
  }
  if (command == "check") {
    if (!ParseOptions(argc, argv, {"--app", "--work"}, {}, true, &options)) return 2;
    return Check(options);
  }
  if (command == "manifest") {
    if (!ParseOptions(argc, argv, {"--app", "--work", "--out"}, {}, true, &options)) return 2;
    return Manifest(options);
  }
  if (command == "list") {
    if (argc != 3) return UsageError("list takes one container");
    return List(argv[2]);
  }
  return UsageError("unknown command " + command);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const PackError& error) {
    std::fprintf(stderr, "vpack: %s: %s\n", PrintablePath(error.path).c_str(), error.reason.c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vpack: %s\n", error.what());
  }
  return 1;
}
