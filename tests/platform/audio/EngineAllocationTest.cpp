// The output goes on while the UI thread adds or removes a stream, whatever
// its allocations cost: none of them is made or freed under the lock the
// output's callback takes. Its own program: it replaces operator new.
#include <atomic>
#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "WatchedAllocations.h"
#include "platform/audio/Engine.h"
#include "platform/audio/SoundFixtures.h"

using platform::audio::Engine;
using platform::audio::Source;
using platform::audio::StreamId;
using platform::audio::test::WatchAllocations;

namespace {

class Silence final : public Source {
public:
    std::int64_t Frames() const override { return 100000; }
    int SampleRate() const override { return 44100; }
    std::int64_t ReadStereo(float* out, std::int64_t frameCount) override {
        std::fill_n(out, 2 * frameCount, 0.0f);
        return frameCount;
    }
    bool Seek(std::int64_t) override { return true; }
};

std::atomic<int> g_watched{0};
std::atomic<int> g_heldUp{0};

// Inside an allocation: the output must go on playing whole periods, none
// of them lost to a lock this thread holds.
void OutputGoesOn() {
    ++g_watched;
    Engine& engine = Engine::Instance();
    const std::int64_t underruns = engine.Underruns();
    const auto start = std::chrono::steady_clock::now();
    DiskOutput::Get().Mark();
    const bool prompt = std::chrono::steady_clock::now() - start < std::chrono::seconds(2);
    // One period may meet the lock by chance, taken for an instant by another thread.
    if (!prompt || engine.Underruns() > underruns + 1) ++g_heldUp;
}

TEST(EngineAllocations, TheOutputNeverWaitsOnAnAllocationOfAddOrRemove) {
    DiskOutput::Get().Mark();
    Engine& engine = Engine::Instance();
    ASSERT_TRUE(engine.HasOutput());
    auto source = std::make_unique<Silence>();
    WatchAllocations(&OutputGoesOn);
    const StreamId id = engine.Add(std::move(source));
    engine.Remove(id);
    WatchAllocations(nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_GT(g_watched, 0);
    EXPECT_EQ(g_heldUp, 0);
}

}  // namespace
