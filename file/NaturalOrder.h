// The order in which people number their files, frames of a walk among them: runs of digits compare as
// numbers, so "walk2" comes before "walk10"; letters compare without case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace file {

// Whether a comes before b. Names equal but for case or leading zeros are
// still told apart (plain byte order), so the order is total.
bool NaturalLess(std::string_view a, std::string_view b);

// Sorts paths in natural order, keeping equal ones in their order.
void SortNaturally(std::vector<std::string>& paths);

}  // namespace file
