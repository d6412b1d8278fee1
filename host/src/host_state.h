// State shared by the host's service files.
#pragma once

#include <Q6Host/installation.h>

namespace q6host::detail {

// Closes the settings database so the next access opens the active one.
void resetSettingsStore();

// The active installation or nullptr (same as activeInstallation()).
inline const Installation* installation() { return activeInstallation(); }

}  // namespace q6host::detail
