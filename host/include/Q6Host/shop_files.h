// The plain files a shop shares between its workstations. On an installation
// that names a server they live there (the runtime's file store, installed
// when the installation is activated); otherwise in the installation's
// folders, as before.
#pragma once

#include <Q6Host/installation.h>

#include <filesystem>
#include <vector>

namespace q6host {

// Absolute paths: the delivery-date file and its intermediate file (area 1
// "AUF"), DEUTSCH.ALT (area 3), KAPA.INI (the folder that general settings
// record 23 names, and the installation folder).
std::vector<std::filesystem::path> shopPlainFiles(const Installation& installation);

// Is this host path one of them, and does the installation keep it on its
// server? (The question "where does it live" for checks before a write.)
bool onShopServer(const Installation& installation, const std::filesystem::path& file);

}  // namespace q6host
