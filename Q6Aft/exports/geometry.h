// Geometry and area entry points; filled in with the geometry functions.
#pragma once
