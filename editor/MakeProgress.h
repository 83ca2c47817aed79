// A Make that takes long, or the reading of the strips the editor opens
// with: run beside the user-interface thread, its progress shown, and
// cancelled on the user's word.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "kinestrip/Converter.h"
#include "platform/mfc.h"

// A make, given the progress callback to report through.
using MakeCall = std::function<kinestrip::StripReport(const kinestrip::ConvertProgress& progress)>;

// Runs make on a thread of its own and returns its report. A make still at
// work after showAfter shows a box over owner with the pictures checked, then
// the frames and bytes written so far, and a Cancel button; meanwhile the
// user-interface thread goes on painting and answering (the preview goes on
// playing). Cancel, as Escape and the close box, stops the make after the
// picture it is checking or the frame it is writing, which leaves the strip
// as it was (the report says Cancelled); the box closes once the make has
// stopped. A shorter make shows nothing. What the make throws is thrown here,
// once its thread has ended.
kinestrip::StripReport MakeWithProgress(CWnd& owner, const std::string& output, const MakeCall& make,
                                        std::chrono::milliseconds showAfter = std::chrono::milliseconds(500));

// What the box says: "Writing hero.ks\nChecking 120 of 300 pictures...", then
// "Writing hero.ks\n12 of 300 frames, 37.7 MB written".
std::string ProgressText(const std::string& output, kinestrip::MakeStage stage, std::size_t done, std::size_t total,
                         std::uint64_t bytes, bool cancelling);

// The box's words for what a task reported last through its progress
// callback, and whether Cancel was chosen.
using ProgressWords = std::function<std::string(kinestrip::MakeStage stage, std::size_t done, std::size_t total,
                                                std::uint64_t bytes, bool cancelling)>;

// Runs work as MakeWithProgress runs a make: on a thread of its own, the
// box (saying what words gives) shown once it has taken showAfter, Cancel
// making the progress callback return false. What work throws is thrown
// here, once its thread has ended.
void RunWithProgress(CWnd& owner, const std::function<void(const kinestrip::ConvertProgress& progress)>& work,
                     ProgressWords words, std::chrono::milliseconds showAfter = std::chrono::milliseconds(500));

// What the box says while strips are read: "Reading hero.ks\n120000 frames
// read...", with "(strip 2 of 3)" when there are several.
std::string ReadingText(const std::string& strip, std::size_t stripsDone, std::size_t strips, std::uint64_t framesRead,
                        bool cancelling);
