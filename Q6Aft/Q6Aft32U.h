// Everything a host needs to call the module: the 99 entry points and the
// types they take.
#pragma once

#include <Pevra/Pevra.h>
#include <Q6Aft/frame/host.h>
#include <Q6Aft/exports/exports.h>
