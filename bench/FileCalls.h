// The files a benchmark's own process opens, and where it reads them: the
// benchmark program defines open, pread and close itself (FileCalls.cpp),
// counts the calls on files under a folder it watches, and hands every call
// on to the C library. So a figure such as "files opened by a preview tick"
// is counted where the program asks for it, not inferred from the code.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace bench {

// Counts from now on the calls on files whose path starts with folder.
void WatchFilesUnder(const std::string& folder);

// Opens of watched files since the folder was watched or the counts reset.
std::uint64_t WatchedOpens();
// Reads at offset 0 of each watched file, by its path as it was opened:
// where a walk over a strip's record headers starts, and nothing else of
// the strip's reading does.
std::map<std::string, std::uint64_t> ReadsFromTheStart();

void ResetFileCounts();

}  // namespace bench
