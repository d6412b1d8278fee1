// Everything a host needs to call the module: the 99 entry points and the
// types they take (runtime strings and tables, the host context, the records).
#pragma once

#include <Pevra/Pevra.h>
#include <Q6Aft/frame/host.h>
#include <Q6Aft/records/forward.h>
#include <Q6Aft/records/calculation.h>
#include <Q6Aft/records/clerk.h>
#include <Q6Aft/records/currency.h>
#include <Q6Aft/records/discount.h>
#include <Q6Aft/records/document.h>
#include <Q6Aft/records/geometry.h>
#include <Q6Aft/records/order_management.h>
#include <Q6Aft/records/order_text.h>
#include <Q6Aft/records/user_settings.h>
#include <Q6Aft/exports/exports.h>
