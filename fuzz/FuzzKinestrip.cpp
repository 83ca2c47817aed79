// Any bytes as a kinestrip file: summarised as `kinestrip info` does, then
// loaded and drawn by the frame player.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "kinestrip/FramePlayer.h"
#include "kinestrip/KinestripReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = ::memfd_create("strip", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, data, size) != ssize_t(size)) __builtin_trap();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    const KinestripSummary summary = SummariseKinestrip(path);
    std::uint64_t covered = 0;
    for (const auto& record : summary.records) covered += kFrameHeaderBytes + record.header.imageSize;
    if (summary.WellFormed() && covered != size) __builtin_trap();

    CFramePlayer player;
    player.Load(path.c_str());
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateCompatibleBitmap(dc, 16, 16);
    HGDIOBJ old = SelectObject(dc, target);
    for (UINT i = 0; i < player.FrameCount() && i < 4; ++i) {
        player.Draw(dc, -3, 5);
        player.NextFrame();
    }
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    ::close(fd);
    return 0;
}
