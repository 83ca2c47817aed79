// A frame's record, its header and pixel block, in chunks of a ChunkQueue:
// made from a checked source on one side, written to the output on the other.
#pragma once

#include <string_view>

#include "kinestrip/ChunkQueue.h"
#include "kinestrip/Converter.h"
#include "kinestrip/OutputStrip.h"
#include "kinestrip/SourceCheck.h"

namespace kinestrip {

// Hands over a bitmap that failed while its record was being made.
void PublishRefusal(ChunkQueue& chunks, FrameResult refusal);

// Makes one record, header and pixel block, in chunks of about 512 KiB.
// Returns false when the record could not be made (a refusal was handed
// over instead) or the taker stopped.
bool ProduceRecord(CheckedBitmap& bitmap, std::string_view path, ChunkQueue& chunks);

// Appends a chunk to the output. False, with the reason in failure, when the
// chunk is a refusal or cannot be written: then the record is not whole.
bool AppendChunk(OutputStrip& out, Chunk& chunk, std::string_view path, FrameResult& failure);

// The same into the new strip that is to replace the output.
bool WriteChunk(int descriptor, Chunk& chunk, std::string_view path, FrameResult& failure);

}  // namespace kinestrip
