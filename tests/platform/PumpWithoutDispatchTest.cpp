// Polling the window system inside a handler: events reach the queue (and the
// asynchronous key state) but no handler runs until the loop dispatches them.
#include <gtest/gtest.h>

#include "HeadlessFixture.h"
#include "platform/Input.h"
#include "platform/Window.h"
#include "platform/WindowSystem.h"

namespace {

namespace h = plat::headless;

class CountingWindow : public plat::Window {
public:
    int keys = 0, closes = 0;
    void OnKeyDown(uint32_t, uint32_t, uint32_t) override { ++keys; }
    void OnClose() override { ++closes; }
};

using PumpWithoutDispatchTest = HeadlessTest;

TEST_F(PumpWithoutDispatchTest, EventsWaitForTheLoopAndAQuitIsReported) {
    CountingWindow w;
    ASSERT_TRUE(w.Create("t", 0, 0, false));
    plat::WindowSystem& ws = plat::WindowSystem::Get();
    plat::WindowSystem::Entry e;
    while (ws.Take(&e)) ws.Dispatch(e);

    const uint32_t t = plat::NowMs();
    h::ScheduleKey(t, 'Q', true);
    h::ScheduleKey(t, 'Q', false);
    h::ScheduleClose(t);
    EXPECT_FALSE(plat::PumpWithoutDispatch());
    EXPECT_EQ(h::PendingEvents(), 0u) << "the window system was polled";
    EXPECT_EQ(w.keys + w.closes, 0) << "no handler ran";
    EXPECT_EQ(plat::GetKeyState('Q') & 1, 0) << "the key state of dispatched messages is unchanged";
    EXPECT_NE(plat::GetAsyncKeyState('Q') & 1, 0) << "the press is seen at once";

    plat::PostQuitMessage(0);
    EXPECT_TRUE(plat::PumpWithoutDispatch()) << "a waiting quit ends such a wait";

    // The loop then dispatches everything in order; the quit stays last.
    std::vector<uint32_t> order;
    while (ws.Take(&e)) {
        order.push_back(e.msg.message);
        if (!e.quit) ws.Dispatch(e);
    }
    EXPECT_EQ(order,
              (std::vector<uint32_t>{plat::WM_KEYDOWN, plat::WM_KEYUP, plat::WM_CLOSE, plat::WM_QUIT}));
    EXPECT_EQ(w.keys, 1);
    EXPECT_EQ(w.closes, 1);
}

}  // namespace
