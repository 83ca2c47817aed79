// Whether a file can go into the editor's list as a picture: its headers
// read as a bitmap or a PNG file, so that a file that would show an empty
// frame and fail at Make is refused when it is added, with the reason.
#pragma once

#include <string>

// Empty when the headers read; else why not, worded for a person. Reads
// the headers only; a FIFO or a device is refused, never waited on.
std::string PictureFileProblem(const std::string& path);
