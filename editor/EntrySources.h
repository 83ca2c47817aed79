// What a path adds to the editor's list: every frame of a kinestrip file,
// every picture directly in a folder, or the picture file itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kinestrip/Converter.h"

// The entries a path adds: every frame of a kinestrip file, every picture
// directly in a folder (natural order), or the file itself when it opens.
// None, with the reason in problem, when there is nothing to add; the
// pictures that cannot be read are left out and named in problem.
std::vector<kinestrip::FrameSource> EntriesFor(const std::string& path, std::string& problem);
// Every frame of a kinestrip file, whatever its name; none, with the
// reason in problem, for a file that is no usable strip.
std::vector<kinestrip::FrameSource> StripFramesOf(const std::string& path, std::string& problem);
// The first `frames` frames of a strip.
std::vector<kinestrip::FrameSource> FramesOfStrip(const std::string& path, std::uint64_t frames);
