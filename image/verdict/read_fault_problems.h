// read_fault_problems.h: the signs of a bad read of the chip as problems of the verdict; inside
// the verdict room.
#pragma once

#include <string>
#include <vector>

#include "cuxsum/image/facts.h"
#include "cuxsum/image/verdict.h"

namespace cuxsum::image {

// What every bad read's problem ends with: no fix, the chip read again.
inline constexpr const char* kReadTheChipAgain = "read the chip again";

// The problems of the image `rom`, named as `where`, that make it a bad read: a data line or an
// address line stuck, its bytes or code in other places, interrupt vectors outside the ROM,
// blocks erased where the nearest tune or the other half has data.
void judgeReadFaults(const RomFacts& rom, const std::string& where, std::vector<Problem>* problems);

}  // namespace cuxsum::image
