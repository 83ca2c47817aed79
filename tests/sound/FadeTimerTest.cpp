// The fade's window timer, in a modal loop on the headless screen.
#include <gtest/gtest.h>

#include "platform/audio/SoundFixtures.h"
#include "platform/screen/headless/HeadlessScreen.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Window.h"
#include "sound/SoundPlayer.h"
#include "support/TestScreen.h"

namespace {

using platform::screen::User;

// Runs a fade on a real window timer while a scripted user advances the clock inside a modal loop.
// The window passes each WM_TIMER to the player's FadeStep, which lowers the wave volume. Starting
// needs a notify window, and stopping succeeds only while a fade runs.
TEST(FadeTimer, TicksEveryTenMillisecondsUntilStopped) {
    DiskOutput::Get();
    TestScreen screen;
    CSoundPlayer player;
    std::vector<UINT_PTR> ticks;
    platform::win::NewWindow fields(platform::win::WindowClass::Dialog);
    // The window hands its ticks to the player, as a notify window would.
    fields.procedure = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message != WM_TIMER) return DefWindowProc(hwnd, message, wParam, lParam);
        ticks.push_back(wParam);
        player.FadeStep(static_cast<UINT>(wParam));
        return 0;
    };
    const HWND window = platform::win::CreateWindowRecord(std::move(fields));

    EXPECT_FALSE(player.StartFade(650, 0x1000)) << "a timer started with no notify window";
    EXPECT_FALSE(player.StopFade());
    player.SetNotifyWindow(window);
    SetWaveVolume(0xFFFFFFFF);
    ASSERT_TRUE(player.StartFade(650, 0x1000));

    screen.Script([&](User& user) {
        user.Advance(9);
        EXPECT_TRUE(user.Run([&] { return ticks.empty(); }));
        user.Advance(1);
        // The step comes off each 16-bit channel separately: 0xFFFF - 0x1000 = 0xEFFF.
        EXPECT_EQ(user.Run([&] { return GetWaveVolume(); }), 0xEFFFEFFFu);
        user.Advance(10);
        EXPECT_EQ(user.Run([&] { return GetWaveVolume(); }), 0xDFFFDFFFu);
        EXPECT_TRUE(user.Run([&] { return player.StopFade(); }));
        EXPECT_FALSE(user.Run([&] { return player.StopFade(); }));
        // Time enough for ten more ticks, had the timer outlived StopFade; the list of ticks
        // checked after the loop must still hold two.
        user.Advance(100);
        user.Run([&] { EndDialog(window, IDOK); });
    });
    platform::win::RunModalLoop(window);
    EXPECT_EQ(ticks, (std::vector<UINT_PTR>{650, 650}));
    EXPECT_EQ(GetWaveVolume(), 0xDFFFDFFFu);
    // Puts back the full volume, which is not held by this player and would otherwise stay
    // lowered.
    SetWaveVolume(0xFFFFFFFF);
    DestroyWindow(window);
}

}  // namespace
