/*
 * Shows balloons from a single icon in the notification area. The first notify() adds the icon,
 * later ones reuse it, and the destructor removes it if it was added; the window and icon_id
 * together identify it in each call.
 */
#include "platform/win32/tray_notifications.hpp"

#include <shellapi.h>

#include <algorithm>
#include <cwchar>

#include "platform/win32/wide_text.hpp"

namespace nakhlora::win32 {

namespace {

constexpr UINT icon_id = 1;

// Copies as much of `text` as the fixed field holds, ending it with a NUL.
template <std::size_t N>
void fill(wchar_t (&field)[N], const std::string& text) {
  const std::wstring wide = to_wide(text);
  // One place is kept for the NUL: the 64-character title field takes at most 63 and the rest is
  // cut.
  const std::size_t count = std::min(wide.size(), N - 1);
  std::wmemcpy(field, wide.data(), count);
  field[count] = L'\0';
}

NOTIFYICONDATAW icon_data(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = icon_id;
  return data;
}

}  // namespace

TrayNotifications::TrayNotifications(HWND window, std::string tip) : window_(window), tip_(std::move(tip)) {}

TrayNotifications::~TrayNotifications() {
  if (!added_) return;
  NOTIFYICONDATAW data = icon_data(window_);
  Shell_NotifyIconW(NIM_DELETE, &data);
}

HostError TrayNotifications::notify(const NotificationRequest& request) {
  NOTIFYICONDATAW data = icon_data(window_);
  if (!added_) {
    data.uFlags = NIF_ICON | NIF_TIP;
    data.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(32512));
    fill(data.szTip, tip_);
    if (!Shell_NotifyIconW(NIM_ADD, &data)) return "the notification area is not available";
    // Set only after the icon was added, so a failed attempt is repeated at the next request.
    added_ = true;
  }
  // Replaces the flags of the add: only the balloon's fields count now, and the icon and its tip
  // stay as they are.
  data.uFlags = NIF_INFO;
  data.dwInfoFlags = NIIF_USER | NIIF_LARGE_ICON;
  data.hBalloonIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(32512));
  fill(data.szInfoTitle, request.title);
  fill(data.szInfo, request.body.value_or(""));
  if (!Shell_NotifyIconW(NIM_MODIFY, &data)) return "the notification could not be shown";
  return std::nullopt;
}

}  // namespace nakhlora::win32
