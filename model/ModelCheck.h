// The four files of a model looked at before anything is made of them: what
// each one is, and what stands in the way of making the model.
#pragma once

#include <string>
#include <vector>

#include "model/ModelFolder.h"

// One line per file that cannot go into a model, in the order the files are
// shown: an empty field by its name ("The move sound is not chosen"), a bad
// file by the path as typed and why ("Move frames: notes.txt is not a
// kinestrip file"). Empty when all four can be used.
std::vector<std::string> CheckModelSources(const ModelSources& sources);

// For each file its path and what it is (frames and size, or length, rate
// and channels) or what is wrong with it, and whether the two strips share
// one size.
std::string DescribeModel(const ModelSources& sources);
