// The notification command's way out on a system without the Windows Runtime's toasts (Wine, on a
// virtual display): the toast side says why, and the balloon carries the notification instead.
#include "platform/win32/notifications.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace nakhlora::win32 {
namespace {

constexpr wchar_t application_id[] = L"com.nakhlora.ai";

class NotificationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    window = CreateWindowExW(0, L"STATIC", L"Nakhlora AI", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr) << "no window (is there a display?): " << GetLastError();
  }
  void TearDown() override {
    if (window != nullptr) DestroyWindow(window);
    CoUninitialize();
  }

  HWND window = nullptr;
};

TEST_F(NotificationsTest, WithoutToastsTheBalloonShowsTheNotification) {
  {
    ToastNotifications toasts(application_id);
    if (!toasts.unavailable()) GTEST_SKIP() << "this system shows toasts";
    EXPECT_EQ(toasts.unavailable()->rfind("this system has no toast notifications: ", 0), 0u) << *toasts.unavailable();
    EXPECT_EQ(toasts.show({"Done", "ready"}), toasts.unavailable());
  }
  Notifications notifications(window, "Nakhlora AI", application_id);
  EXPECT_EQ(notifications.last_way(), std::nullopt);
  EXPECT_EQ(notifications.notify({"Done", "Your answer is ready"}), std::nullopt);
  EXPECT_EQ(notifications.last_way(), NotificationWay::balloon);
  // Page text that is markup to a toast is plain text to the balloon.
  EXPECT_EQ(notifications.notify({"a < b & \"c\"", std::nullopt}), std::nullopt);
  EXPECT_EQ(notifications.last_way(), NotificationWay::balloon);
}

}  // namespace
}  // namespace nakhlora::win32
