// The fade's window timer, on a screen whose clock the test moves.
#include <gtest/gtest.h>

#include "platform/audio/SoundFixtures.h"
#include "platform/screen/Screen.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Window.h"
#include "sound/SoundPlayer.h"

namespace {

class ClockScreen : public platform::screen::Screen {
public:
    ClockScreen() { platform::screen::InstallScreen(this); }
    ~ClockScreen() override { platform::screen::InstallScreen(nullptr); }
    void waitForInput(std::optional<std::uint64_t>) override {}
    void wake() override {}
    std::uint64_t nowMs() override { return m_now; }
    void Advance(std::uint64_t ms) { m_now += ms; }

private:
    std::uint64_t m_now = 0;
};

TEST(FadeTimer, TicksEveryTenMillisecondsUntilStopped) {
    DiskOutput::Get();
    ClockScreen screen;
    CSoundPlayer player;
    std::vector<UINT_PTR> ticks;
    platform::win::WindowSpec spec(platform::win::WindowClass::Dialog);
    spec.procedure = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message != WM_TIMER)
            return DefWindowProc(hwnd, message, wParam, lParam);
        ticks.push_back(wParam);
        player.FadeStep(static_cast<UINT>(wParam));
        return 0;
    };
    const HWND window = platform::win::CreateWindowRecord(std::move(spec));

    EXPECT_FALSE(player.StartFade(650, 0x1000)) << "a timer started with no notify window";
    EXPECT_FALSE(player.StopFade());
    player.SetNotifyWindow(window);
    SetWaveVolume(0xFFFFFFFF);
    ASSERT_TRUE(player.StartFade(650, 0x1000));
    screen.Advance(9);
    platform::win::ProcessPending();
    EXPECT_TRUE(ticks.empty());
    screen.Advance(1);
    platform::win::ProcessPending();
    EXPECT_EQ(ticks, std::vector<UINT_PTR>{650});
    EXPECT_EQ(GetWaveVolume(), 0xEFFFEFFFu);
    screen.Advance(10);
    platform::win::ProcessPending();
    EXPECT_EQ(GetWaveVolume(), 0xDFFFDFFFu);

    EXPECT_TRUE(player.StopFade());
    EXPECT_FALSE(player.StopFade());
    screen.Advance(100);
    platform::win::ProcessPending();
    EXPECT_EQ(ticks.size(), 2u);
    EXPECT_EQ(GetWaveVolume(), 0xDFFFDFFFu);
    SetWaveVolume(0xFFFFFFFF);
    DestroyWindow(window);
}

}  // namespace
