// State shared by the host's service files.
#pragma once

#include <Q6Host/installation.h>

#include <recman/engine.h>
#include <recman/shared.h>

#include <functional>

namespace q6host::detail {

// Closes the settings database so the next access opens the active one.
void resetSettingsStore();

// The record manager of this process, and the options it runs with: the
// active installation's server (else RECMAN_SERVER) or the embedded files.
recman::Engine& recordManager();
recman::Options recordManagerOptions();
// The options for where `installation` keeps its record-manager files.
recman::Options recordManagerOptions(const Installation& installation);
// The specification of a host file with one key: `keyChars` characters from
// the start of each record, modifiable (documents, the surcharge file).
recman::FileSpec oneKeySpec(uint16_t recordLength, uint16_t keyChars, uint16_t fileFlags = 0);
// Points the record manager at the installation's storage; the runtime's
// file lookup then also finds files on the server.
void useRecordManagerOf(const Installation& installation);
// Installs the runtime's store of the shop's plain files when the
// installation names a server (removes it otherwise).
void useShopFilesOf(const Installation& installation);
// Runs `write` with the plain files going where `installation` keeps them
// (for writing an installation other than the active one).
void withShopFilesOf(const Installation& installation, const std::function<void()>& write);
// The shared store of the active shop (one server session for the process's
// plain files, holds and whatever else keeps its data there), or nullptr
// when the active installation names no server.
recman::SharedStore* shopStore();

// Why a record manager that gave `status` on reaching its storage cannot
// work, as one line by the cause ("cannot reach the record-manager server:
// …", "the record-manager server refuses this workstation: …").
std::string unreadyText(short status, const std::string& lastError);

// Who holds the lock that the last record-manager call met, when that call
// ended in 84 or 85 (a message shown now is about it); else empty.
std::string pendingLockHolder();

// The active installation or nullptr (same as activeInstallation()).
inline const Installation* installation() { return activeInstallation(); }

}  // namespace q6host::detail
