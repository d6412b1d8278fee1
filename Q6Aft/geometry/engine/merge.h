// Step of the area calculation that merges elements continuing each other.
#pragma once

#include <Q6Aft/records/geometry.h>

#include <cstdint>
#include <vector>

namespace q6::geo {

// Marks (-1) the elements of el[1..n] that others absorbed and moves the
// absorbing elements' ends; `fast` finds the same merges with slope buckets.
void mergeElements(std::vector<berechnungbildgrenzen>& el, int32_t n, std::vector<char>& mark, bool fast);

}  // namespace q6::geo
