// How control texts are laid out in their rectangles, measured by whatever
// font a screen draws with: the decisions a backend asks for, kept here so
// that they are the same on every screen and testable without one.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform::win {

// The width in pixels a text takes in the font a screen draws with.
using TextMeasure = std::function<int(std::string_view text)>;

// How a list entry that is a path shows in `width` pixels: whole when it
// fits, else with the middle of its folder part replaced by "..." (as much
// of the folder's start and end kept as fits) so that the file name stays in
// view. With no folder, or no room even for ".../name", the path keeps its
// folder's ends as "..." and the name whole; what does not fit then is cut
// by the list at its right edge.
std::string ElidePath(std::string_view path, int width, const TextMeasure& measure);

// The access key a control's text marks with '&' before it, in lower case;
// 0 for none. "&&" stands for an ampersand and marks nothing.
char AccessKeyOf(std::string_view text);

}  // namespace platform::win
