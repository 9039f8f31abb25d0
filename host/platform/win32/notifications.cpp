/*
 * Sends each request as a toast first and, if that returns an error, as a balloon; the caller gets
 * an error only when both fail.
 */
#include "platform/win32/notifications.hpp"

#include <utility>

namespace nakhlora::win32 {

Notifications::Notifications(HWND window, std::string tip, const std::wstring& application_id)
    : toasts_(application_id), balloons_(window, std::move(tip)) {}

HostError Notifications::notify(const NotificationRequest& request) {
  const HostError no_toast = toasts_.show(request);
  if (!no_toast) {
    last_way_ = NotificationWay::toast;
    return std::nullopt;
  }
  // Set before the attempt, so last_way() says balloon even when the balloon fails.
  last_way_ = NotificationWay::balloon;
  const HostError no_balloon = balloons_.notify(request);
  if (!no_balloon) return std::nullopt;
  return *no_balloon + " (and no toast: " + *no_toast + ")";
}

}  // namespace nakhlora::win32
