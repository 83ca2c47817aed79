// The sources of one make, read where the caller keeps them: a make of
// thousands of pictures holds no second list of their paths.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kinestrip/Converter.h"

namespace kinestrip {

class SourceList {
public:
    explicit SourceList(std::span<const FrameSource> frames) : m_frames(frames), m_count(frames.size()) {}
    // Picture files alone, by path.
    explicit SourceList(std::span<const std::string> pictures) : m_pictures(pictures), m_count(pictures.size()) {}
    explicit SourceList(std::span<char* const> pictures) : m_arguments(pictures), m_count(pictures.size()) {}

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    std::string_view Path(std::size_t index) const {
        if (!m_frames.empty()) return m_frames[index].path;
        return m_pictures.empty() ? std::string_view(m_arguments[index]) : std::string_view(m_pictures[index]);
    }
    bool IsStripFrame(std::size_t index) const { return !m_frames.empty() && m_frames[index].IsStripFrame(); }

    // Calls use(source) with source `index` as a FrameSource: the caller's
    // own, or one made for this call alone from a picture's path.
    template <typename Use>
    auto WithSource(std::size_t index, Use&& use) const {
        if (!m_frames.empty()) return use(m_frames[index]);
        return use(FrameSource{std::string(Path(index)), std::nullopt});
    }

private:
    std::span<const FrameSource> m_frames;
    std::span<const std::string> m_pictures;
    std::span<char* const> m_arguments;
    std::size_t m_count;
};

}  // namespace kinestrip
