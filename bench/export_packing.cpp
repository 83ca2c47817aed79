// Packing a walk and a jump of 64 frames each, 256 x 256 with transparent
// borders, made here: the sheet's waste (every pixel of it that shows
// nothing, so trimming and packing both count) against the goal of 10 % of
// its area, its area against 0.6 x the grid's, and our MaxRects against
// stb_rect_pack's skyline on the same boxes, with the same search over
// sheet widths. The strips are written to the temporary folder and read
// back as an export reads them. Each layout is checked (every box inside,
// none overlapping) before anything is timed.
//   export_packing [RUNS]
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "WalkAndJump.h"
#include "export/SheetLayout.h"
#include "export/SpriteSheet.h"

namespace {

constexpr const char* kBench = "export_packing";
// The stb skyline over the same widths as PackedLayout tries; nullopt when a
// box did not fit.
std::optional<exports::SheetLayout> SkylineLayout(std::span<const exports::BoxSize> boxes) {
    // Each product is widened to 64 bits before it is summed, so neither a large box nor a long
    // list wraps around. The widest box sets the narrowest sheet that can be tried.
    std::uint64_t area = 0;
    std::uint32_t widest = 0, tallest = 0;
    for (const auto& box : boxes) {
        area += std::uint64_t(box.width) * box.height;
        widest = std::max(widest, box.width);
        tallest = std::max(tallest, box.height);
    }
    const double side = std::sqrt(double(area));
    exports::SheetLayout best;
    std::uint64_t bestArea = 0;
    for (int step = 0; step <= 24; ++step) {
        // The widths run geometrically from half to twice the side of a square holding all the
        // boxes' area. With a total area of 1,000,000 the side is 1000: step 0 gives 500, step 12
        // gives 1000 and step 24 gives 2000. Raising each to the widest box keeps that box
        // placeable, though several steps may then try the same width.
        const auto width = std::max(widest, std::uint32_t(std::lround(side * std::pow(4.0, step / 24.0 - 0.5))));
        // One node per pixel of width lets stb place boxes at exact positions; with fewer it may
        // round widths up, which would count against the skyline.
        std::vector<stbrp_node> nodes(width);
        std::vector<stbrp_rect> rects(boxes.size());
        for (std::size_t i = 0; i < boxes.size(); ++i)
            rects[i] = {int(i), int(boxes[i].width), int(boxes[i].height), 0, 0, 0};
        stbrp_context context;
        // The height is practically unlimited, so only the width steers the packing. The height
        // really used is measured from the placed boxes below.
        stbrp_init_target(&context, int(width), 1 << 30, nodes.data(), int(nodes.size()));
        if (!stbrp_pack_rects(&context, rects.data(), int(rects.size()))) return std::nullopt;
        exports::SheetLayout layout;
        layout.places.resize(boxes.size());
        for (const stbrp_rect& rect : rects) {
            // Filed under the box's own index, carried in id, so places[i] belongs to boxes[i]
            // whatever order the rectangles are in. Check relies on this.
            layout.places[std::size_t(rect.id)] = {std::uint32_t(rect.x), std::uint32_t(rect.y), std::uint32_t(rect.w),
                                                   std::uint32_t(rect.h)};
            // The sheet is cut to what the boxes reach, so it can come out narrower than the width
            // tried.
            layout.width = std::max(layout.width, std::uint32_t(rect.x + rect.w));
            layout.height = std::max(layout.height, std::uint32_t(rect.y + rect.h));
        }
        const std::uint64_t layoutArea = std::uint64_t(layout.width) * layout.height;
        // An empty best marks the first round, when bestArea means nothing yet. On equal areas the
        // earlier, narrower try stays.
        if (best.places.empty() || layoutArea < bestArea) {
            best = std::move(layout);
            bestArea = layoutArea;
        }
    }
    return best;
}

// The count is compared first because the loop indexes places by box number. A box must keep its
// width and height, so a layout that turned one on its side would fail here.
void Check(const char* packer, const exports::SheetLayout& layout, std::span<const exports::BoxSize> boxes) {
    if (layout.places.size() != boxes.size()) bench::Fail(kBench, std::string(packer) + " placed too few boxes");
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const auto& a = layout.places[i];
        if (a.width != boxes[i].width || a.height != boxes[i].height || a.x + a.width > layout.width ||
            a.y + a.height > layout.height)
            bench::Fail(kBench, std::string(packer) + " put box " + std::to_string(i) + " outside the sheet");
        // Looking only at earlier boxes tests each pair once.
        for (std::size_t j = 0; j < i; ++j) {
            const auto& b = layout.places[j];
            // The comparisons are strict, so boxes may share an edge: one at x 0 of width 10 and
            // one at x 10 do not overlap, since 10 < 10 is false.
            if (a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height)
                bench::Fail(kBench, std::string(packer) + " overlapped boxes " + std::to_string(j) + " and " +
                                        std::to_string(i));
        }
    }
}

std::uint64_t VisiblePixels(const exports::SpriteSheet& sheet) {
    std::uint64_t shown = 0;
    // Pixels are three bytes each, and the sheet's own transparency rule decides which of them
    // count.
    for (const auto& picture : sheet.pictures)
        for (std::size_t at = 0; at < picture.pixels.size(); at += 3)
            shown += sheet.transparency.Shows(&picture.pixels[at]);
    return shown;
}

template <typename Pack>
bench::Figures Time(int runs, Pack pack) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = bench::Clock::now();
        // The result is dropped within this statement, so freeing the layout is part of the time
        // for both packers.
        pack();
        times.push_back(bench::Milliseconds(bench::Clock::now() - start));
    }
    return bench::Summary(times);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 9;
    // Text that is no number becomes 0 and stops here too; Summary thus gets at least one time.
    if (runs < 1) bench::Fail(kBench, "RUNS must be a positive number");
    // The strips are written where a model's are, and read as an export reads them.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("velmora-packing-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    struct Cleanup {
        std::filesystem::path path;
        ~Cleanup() { std::filesystem::remove_all(path); }
    } cleanup{folder};
    bench::WriteWalkAndJump(kBench, folder);
    std::string error;
    std::vector<exports::Animation> animations;
    if (!exports::ReadSource(folder.string(), animations, error)) bench::Fail(kBench, error);
    const std::optional<exports::SpriteSheet> grid =
        exports::LayOutSheet(animations, exports::SheetKind::Grid, {}, 0, error);
    const std::optional<exports::SpriteSheet> packed =
        exports::LayOutSheet(animations, exports::SheetKind::Packed, {}, 0, error);
    if (!grid || !packed) bench::Fail(kBench, error);
    std::vector<exports::BoxSize> boxes;
    // Both packers get the sizes of the packed sheet's stored pictures, in the same order, so they
    // differ only in how they place them.
    for (const auto& picture : packed->pictures) boxes.push_back({picture.width, picture.height});
    const exports::SheetLayout ours = exports::PackedLayout(boxes, 0);
    const std::optional<exports::SheetLayout> skyline = SkylineLayout(boxes);
    if (!skyline) bench::Fail(kBench, "stb_rect_pack left a box out");
    Check("MaxRects", ours, boxes);
    Check("skyline", *skyline, boxes);

    const std::uint64_t shown = VisiblePixels(*packed);
    std::uint64_t boxArea = 0;
    for (const auto& box : boxes) boxArea += std::uint64_t(box.width) * box.height;
    // Waste counts every pixel that shows nothing, while packing alone counts just the gaps
    // between boxes. For a sheet of 1000 pixels with boxes covering 950 and 900 visible, these are
    // 10 % and 5 %; the difference is what lies transparent inside the boxes.
    const auto report = [&](const char* packer, const exports::SheetLayout& layout, const bench::Figures& time) {
        const double area = double(layout.width) * layout.height;
        std::printf("  %-9s %5u x %-5u waste %5.2f %% (packing alone %5.2f %%), %.3f x the grid; %.2f ms (%.2f-%.2f)\n",
                    packer, layout.width, layout.height, 100 * (area - double(shown)) / area,
                    100 * (area - double(boxArea)) / area, area / (double(grid->width) * grid->height), time.median,
                    time.fastest, time.slowest);
    };
    std::printf("packing a walk and a jump of %d frames of %u x %u: %zu pictures stored, median (fastest-slowest) of "
                "%d runs\n",
                bench::kFrames, bench::kSide, bench::kSide, packed->pictures.size(), runs);
    // The grid is measured with the same visible count as the packed layouts, taken from the
    // packed sheet.
    std::printf("  grid      %5u x %-5u waste %5.2f %%\n", grid->width, grid->height,
                100 * (1 - double(shown) / (double(grid->width) * grid->height)));
    // The figures describe the layout checked above; the timed runs repeat the packing and discard
    // it.
    report("MaxRects", ours, Time(runs, [&] { return exports::PackedLayout(boxes, 0); }));
    report("skyline", *skyline, Time(runs, [&] { return SkylineLayout(boxes); }));
    // The goals are only printed: missing one does not change the exit status.
    std::printf("  goal: waste <= 10 %%, area <= 0.6 x the grid's\n");
    return 0;
}
