/*
 * Turns strips into Animation records first and into pixels later. ReadStrip checks a strip by its
 * facts, then by an index that also yields where its records start; ReadSource and ReadModel
 * append only what passed. FrameReader seeks by those starts and compares each header with the
 * stored size again, because the file may have changed since.
 */
#include "export/AnimationSource.h"

#include <filesystem>

#include "decoding/SizeText.h"
#include "kinestrip/StripFacts.h"
#include "kinestrip/StripIndex.h"

using kinestrip::FrameHeader;
using kinestrip::FrameRows;
using kinestrip::IndexStrip;
using kinestrip::IsLoadableFrame;
using kinestrip::KinestripReader;
using kinestrip::StripFacts;
using kinestrip::StripFactsOf;
using kinestrip::StripIndex;

namespace exports {

namespace {

// The strip at path as the animation named name, or why it cannot be one.
std::optional<Animation> ReadStrip(const std::string& path, std::string name, bool loops, std::string& error) {
    const StripFacts facts = StripFactsOf(path);
    if (!facts.Usable()) {
        error = path + ": " + facts.problem;
        return std::nullopt;
    }
    // A firstOtherSize below the frame count is the index of the first frame that differs: 4 in a
    // strip of 10 refuses it and names frame 4.
    if (facts.firstOtherSize < facts.frames) {
        error = path + ": frame " + std::to_string(facts.firstOtherSize) + " is of another size than frame 0 (" +
                decoding::SizeText(facts.width, facts.height) + ")";
        return std::nullopt;
    }
    Animation animation{std::move(name), loops, {path, std::uint32_t(facts.width), std::uint32_t(facts.height), {}}};
    const StripIndex summary = IndexStrip(path, {.startsKept = facts.frames, .each = {}});
    animation.frames.records = summary.starts;
    if (summary.unloadable) {
        error = path + ": frame " + std::to_string(summary.unloadable->index) + " is not a 24-bit frame";
        return std::nullopt;
    }
    // Rows may come in either order from frame to frame: the frames are
    // read by their own headers.
    if (!summary.WellFormed() || summary.frames != facts.frames) {
        // A strip that reads well but gives another frame count than the facts also ends here, and
        // is reported as changed.
        error = path + ": " + (summary.Readable() ? "it changed while it was read" : summary.error);
        return std::nullopt;
    }
    return animation;
}

}  // namespace

bool ReadSource(const std::string& source, std::vector<Animation>& animations, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code failure;
    const fs::path path(source);
    // With an error_code this returns false instead of throwing, so a missing path goes on as a
    // strip and ReadStrip gives the reason.
    if (!fs::is_directory(path, failure)) {
        std::optional<Animation> strip = ReadStrip(source, path.stem().string(), true, error);
        if (!strip) return false;
        animations.push_back(std::move(*strip));
        return true;
    }
    // The model's two strips under their fixed names.
    return ReadModel((path / "move.ks").string(), (path / "jump.ks").string(), animations, error);
}

bool ReadModel(const std::string& moveStrip, const std::string& jumpStrip, std::vector<Animation>& animations,
               std::string& error) {
    // Both or neither.
    std::optional<Animation> move = ReadStrip(moveStrip, "move", true, error);
    // The second strip is read only when the first passed, so error keeps the first failure.
    std::optional<Animation> jump = move ? ReadStrip(jumpStrip, "jump", false, error) : std::nullopt;
    if (!jump) return false;
    animations.push_back(std::move(*move));
    animations.push_back(std::move(*jump));
    return true;
}

std::optional<SpriteFrame> FrameReader::Read(std::size_t index, std::string& error) {
    const StripFrames& strip = *m_strip;
    if (!m_open && !m_reader->Open(strip.path)) {
        error = strip.path + ": " + m_reader->Error();
        return std::nullopt;
    }
    m_open = true;
    // at() throws for an index past the strip's records; it does not give nullopt.
    m_reader->ResumeAt(strip.records.at(index));
    FrameHeader header;
    if (m_reader->NextHeader(header) != KinestripReader::Step::Record || !IsLoadableFrame(header) ||
        std::uint32_t(header.width) != strip.width || FrameRows(header) != strip.height) {
        error = strip.path + ": frame " + std::to_string(index) + " changed while it was read";
        return std::nullopt;
    }
    m_block.resize(header.imageSize);
    if (!m_reader->ReadBlock(m_block)) {
        error = strip.path + ": " + m_reader->Error();
        return std::nullopt;
    }
    // The size check went through FrameRows, but header.height is handed on as it stands, since
    // row order may differ between frames.
    return FrameFromStrip(header.width, header.height, m_block);
}

}  // namespace exports
