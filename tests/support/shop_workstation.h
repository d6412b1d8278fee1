// Another workstation of the shop an installation belongs to: a folder of its
// own whose host.json names the same server, written with the installation
// writer (no init: joining writes nothing on the server).
#pragma once

#include <Q6Host/installation.h>

#include <filesystem>
#include <string>

namespace q6test {

inline std::filesystem::path joinWorkstation(const std::filesystem::path& first, const std::filesystem::path& dir,
                                             const std::string& name) {
  namespace fs = std::filesystem;
  q6host::Installation inst = q6host::loadInstallation(first);
  auto moved = [&](const fs::path& p) { return dir / p.lexically_relative(inst.home); };
  for (auto& a : inst.areas) fs::create_directories(a = moved(a));
  fs::create_directories(inst.areas[0] / "AUF");
  inst.settingsDatabase = moved(inst.settingsDatabase);
  inst.home = dir;
  inst.workstation = name;
  q6host::saveInstallation(inst, dir);
  return dir;
}

}  // namespace q6test
