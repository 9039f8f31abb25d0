// The main window's geometry and edges under a real window system (Wine on a virtual display):
// its size, place and minimum in physical pixels, the frameless content area and the resize edges.
#include "platform/win32/main_window.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace nakhlora::win32 {
namespace {

// Creates a real window for each test, then questions it through Win32 calls and messages and
// compares the answers with the configuration. SetUp fills in the callbacks before it creates the
// window, so sizes and destruction reported through them land in last_client and destroyed, which
// the tests read back. A test that destroys the window itself first swaps the handle for null, and
// TearDown then leaves it alone.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    events.resized = [this](const RECT& client) { last_client = client; };
    events.destroyed = [this] { destroyed = true; };
    window = create_main_window(config, GetModuleHandleW(nullptr), events);
    ASSERT_NE(window, nullptr) << "no window (is there a display?): " << GetLastError();
    scale = window_scale(window);
  }
  void TearDown() override {
    if (window != nullptr) DestroyWindow(window);
  }
  // Adding 0.5 before the cast rounds a positive size to the nearest pixel: 335 at scale 1.25 is
  // 418.75, which becomes 419, not 418.
  int physical(int logical) const { return static_cast<int>(logical * scale + 0.5); }

  WindowConfig config;
  MainWindowEvents events;
  HWND window = nullptr;
  double scale = 1.0;
  RECT last_client{};
  bool destroyed = false;
};

TEST_F(MainWindowTest, StartsAtItsSizeCentredWithNoFrame) {
  RECT outer, client;
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  EXPECT_EQ(outer.right - outer.left, physical(config.width));
  EXPECT_EQ(outer.bottom - outer.top, physical(config.height));
  // The pages draw the title bar: all of the window is content.
  EXPECT_EQ(client.right, outer.right - outer.left);
  EXPECT_EQ(client.bottom, outer.bottom - outer.top);
  MONITORINFO info{sizeof info, {}, {}, 0};
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
  // Halving an odd sum drops half a pixel, so the two centres may differ by one.
  EXPECT_NEAR((outer.left + outer.right) / 2, (info.rcWork.left + info.rcWork.right) / 2, 1);
  EXPECT_NEAR((outer.top + outer.bottom) / 2, (info.rcWork.top + info.rcWork.bottom) / 2, 1);
  EXPECT_EQ(GetWindowLongPtrW(window, GWL_STYLE) & WS_THICKFRAME, WS_THICKFRAME);
}

TEST_F(MainWindowTest, AsksForItsMinimumAndReportsNewSizes) {
  MINMAXINFO limits{};
  SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  EXPECT_EQ(limits.ptMinTrackSize.x, physical(config.min_width));
  EXPECT_EQ(limits.ptMinTrackSize.y, physical(config.min_height));

  // The size given is the outer one; the client area matches it only because there is no frame.
  SetWindowPos(window, nullptr, 0, 0, 1000, 700, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(last_client.right, 1000);
  EXPECT_EQ(last_client.bottom, 700);
  // WM_DESTROY is handled before DestroyWindow returns, so the flag can be checked without a
  // message loop.
  DestroyWindow(std::exchange(window, nullptr));
  EXPECT_TRUE(destroyed);
}

TEST_F(MainWindowTest, EdgesResizeAndTheInsideIsContent) {
  RECT outer;
  GetWindowRect(window, &outer);
  const auto at = [&](LONG x, LONG y) {
    // Each coordinate travels as 16 bits; the casts keep the sign of positions left of or above
    // the primary monitor.
    return SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(static_cast<short>(x), static_cast<short>(y)));
  };
  const LONG middle_x = (outer.left + outer.right) / 2, middle_y = (outer.top + outer.bottom) / 2;
  EXPECT_EQ(at(outer.left, middle_y), HTLEFT);
  // A RECT's right and bottom lie just outside the window, so the last pixel inside is one less.
  EXPECT_EQ(at(outer.right - 1, middle_y), HTRIGHT);
  EXPECT_EQ(at(middle_x, outer.top), HTTOP);
  EXPECT_EQ(at(middle_x, outer.bottom - 1), HTBOTTOM);
  EXPECT_EQ(at(outer.left, outer.top), HTTOPLEFT);
  EXPECT_EQ(at(outer.right - 1, outer.bottom - 1), HTBOTTOMRIGHT);
  EXPECT_EQ(at(middle_x, middle_y), HTCLIENT);
  EXPECT_EQ(at(outer.left + 40, outer.top + 40), HTCLIENT);
}

TEST_F(MainWindowTest, AFixedSizeWindowHasNoResizeEdges) {
  DestroyWindow(std::exchange(window, nullptr));
  // Must change before the second create_main_window call, as SetUp's window was made from the
  // unchanged configuration.
  config.resizable = false;
  window = create_main_window(config, GetModuleHandleW(nullptr), events);
  ASSERT_NE(window, nullptr);
  RECT outer;
  GetWindowRect(window, &outer);
  const LONG middle_y = (outer.top + outer.bottom) / 2;
  EXPECT_EQ(SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(static_cast<short>(outer.left), static_cast<short>(middle_y))),
            HTCLIENT);
  EXPECT_EQ(GetWindowLongPtrW(window, GWL_STYLE) & WS_THICKFRAME, 0);
}

}  // namespace
}  // namespace nakhlora::win32
