// The runtime library in one include.
#pragma once

#include <Pevra/B_Address.h>
#include <Pevra/B_Array.h>
#include <Pevra/B_Error.h>
#include <Pevra/B_File.h>
#include <Pevra/B_FileStore.h>
#include <Pevra/B_String.h>
#include <Pevra/FixedText.h>
