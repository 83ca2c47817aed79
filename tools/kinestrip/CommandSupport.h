// What the kinestrip subcommands share beyond Commands.h: the progress line,
// a frame's size in words, the names of extracted frames, the outputs' writing,
// the report of a make and make's --sheet form.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Commands.h"
#include "file/NewOutputs.h"
#include "kinestrip/Converter.h"
#include "kinestrip/FrameHeader.h"
#include "kinestrip/KinestripReader.h"

// "12/300 frames" on one line that rewrites itself, for jobs long enough to
// leave the user wondering; silent when stderr is not a terminal.
class ProgressLine {
public:
    ProgressLine(const CommandOutput& io, const char* verb) : m_io(io), m_verb(verb) {}
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    void Update(std::size_t done, std::size_t total);
    // Takes the line off the terminal, before the command's last words.
    void Clear();

private:
    const CommandOutput& m_io;
    const char* m_verb;
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
    bool m_shown = false;
};

// "64 × 32": a frame's size as the messages give it (decoding::SizeText).
std::string SizeText(const kinestrip::FrameHeader& header);

// A record the commands can read as a picture: 24 bits and a loadable frame.
bool Is24BitFrame(const kinestrip::FrameHeader& header);

// The frame files' names: frame0000.bmp (or another extension) and on, with
// as many digits as the last index needs, so that they sort in frame order
// however many there are.
std::string FrameFileName(std::size_t index, std::size_t frames, const char* extension);
// Up to this many frames, the names have the fewest digits.
inline constexpr std::size_t kFramesNamedWithFewestDigits = 10000;

// A path inside folder, with one slash between them.
std::string PathInFolder(const std::string& folder, const std::string& name);

// The commands' outputs, under file::NewOutputs' rule: checked against the
// inputs and one another before any work, then written all or none. Each
// says why on err and returns false when it cannot.
bool CheckOutputs(const CommandOutput& io, file::NewOutputs& outputs, std::span<const std::string> paths,
                  std::span<const std::string> inputs);
bool WriteOutputs(const CommandOutput& io, file::NewOutputs& outputs, std::span<const std::string> paths,
                  std::span<const std::span<const std::uint8_t>> contents);

// Mentions, on err, a signal that came once output was complete: it ended
// nothing, and the output stands.
void NoteLateSignal(const CommandOutput& io, const std::string& output);

// Opens the strip at input once, for two users: pixels, read at any offset,
// and reader, which walks its headers in order. False having said why on err.
bool OpenStripTwice(const CommandOutput& io, const std::string& input, file::PosixFile& pixels,
                    kinestrip::KinestripReader& reader);

// Warns on err when the strip a make left at output holds more frames than
// players load: the make's report counts them, with no second read of the strip.
void WarnOfFramesPastPlayers(const CommandOutput& io, const std::string& output, const kinestrip::StripReport& report);

// Says what a make did: each refusal, a failed write, or how many frames
// were appended; returns the exit status.
int ReportMade(const CommandOutput& io, const std::string& output, const kinestrip::StripReport& report);

// make with --sheet: frames cut out of one picture. args are make's; text
// is its usage.
int RunMakeFromSheet(std::span<const std::string> args, const CommandOutput& io, const char* text);

// A whole decimal number in [low, high], or false.
bool ParseBounded(const std::string& text, long low, long high, long& value);
