#include "export/AnimationSource.h"

#include <filesystem>

#include "kinestrip/KinestripReader.h"
#include "kinestrip/StripFacts.h"

namespace exports {

namespace {

// Reads the strip at path as the animation named name, or says why not.
std::optional<Animation> ReadStrip(const std::string& path, std::string name, bool loops, std::uint64_t& spentBytes,
                                   std::string& error) {
    // The headers are checked whole before any pixel is read, so that a
    // refused strip costs no memory.
    const StripFacts facts = StripFactsOf(path);
    if (!facts.Usable()) {
        error = path + ": " + facts.problem;
        return std::nullopt;
    }
    if (facts.firstOtherSize < facts.frames) {
        error = path + ": frame " + std::to_string(facts.firstOtherSize) + " is of another size than frame 0 (" +
                std::to_string(facts.width) + " x " + std::to_string(facts.height) + ")";
        return std::nullopt;
    }
    const std::uint64_t bytes = facts.frames * std::uint64_t(facts.width) * std::uint64_t(facts.height) * 3;
    if (bytes > kMaxSourceBytes - spentBytes) {
        error = path + ": its frames with those before them would be more than one sheet holds (1 GiB)";
        return std::nullopt;
    }

    KinestripReader reader;
    if (!reader.Open(path)) {
        error = path + ": " + reader.Error();
        return std::nullopt;
    }
    Animation animation{std::move(name), loops, {}};
    animation.frames.reserve(facts.frames);
    std::vector<std::uint8_t> block;
    FrameHeader header;
    for (std::uint64_t index = 0;; ++index) {
        const KinestripReader::Step step = reader.NextHeader(header);
        if (step == KinestripReader::Step::End && index == facts.frames) break;
        // Whatever else the file now holds, it changed since its check.
        const bool sameSize = header.width == facts.width && std::int64_t(FrameRows(header)) == facts.height;
        if (step != KinestripReader::Step::Record || index == facts.frames || !IsLoadableFrame(header) || !sameSize) {
            error = path + ": frame " + std::to_string(index) +
                    (step == KinestripReader::Step::Record && !IsLoadableFrame(header) ? " is not a 24-bit frame"
                                                                                       : " changed while it was read");
            return std::nullopt;
        }
        block.resize(header.imageSize);
        if (!reader.ReadBlock(block)) {
            error = path + ": " + reader.Error();
            return std::nullopt;
        }
        animation.frames.push_back(FrameFromStrip(header.width, header.height, block));
    }
    spentBytes += bytes;
    return animation;
}

}  // namespace

bool ReadSource(const std::string& source, std::vector<Animation>& animations, std::uint64_t& spentBytes,
                std::string& error) {
    namespace fs = std::filesystem;
    std::error_code failure;
    const fs::path path(source);
    if (!fs::is_directory(path, failure)) {
        std::optional<Animation> strip = ReadStrip(source, path.stem().string(), true, spentBytes, error);
        if (!strip) return false;
        animations.push_back(std::move(*strip));
        return true;
    }
    // The model's two strips under their fixed names; both or neither.
    const std::uint64_t spentBefore = spentBytes;
    std::optional<Animation> move = ReadStrip((path / "move.ks").string(), "move", true, spentBytes, error);
    std::optional<Animation> jump =
        move ? ReadStrip((path / "jump.ks").string(), "jump", false, spentBytes, error) : std::nullopt;
    if (!jump) {
        spentBytes = spentBefore;
        return false;
    }
    animations.push_back(std::move(*move));
    animations.push_back(std::move(*jump));
    return true;
}

}  // namespace exports
