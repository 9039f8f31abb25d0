// The notification command family's way out on Windows: a toast where the system allows one,
// else the notification area's balloon.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "core/host_services.hpp"
#include "platform/win32/toast_notifications.hpp"
#include "platform/win32/tray_notifications.hpp"

namespace nakhlora::win32 {

enum class NotificationWay { toast, balloon };

class Notifications {
 public:
  // `window` owns the balloon's icon, `tip` names it; `application_id` is the program's own.
  Notifications(HWND window, std::string tip, const std::wstring& application_id);

  HostError notify(const NotificationRequest& request);

  // How the last notification went out; nothing before the first.
  std::optional<NotificationWay> last_way() const { return last_way_; }

 private:
  ToastNotifications toasts_;
  TrayNotifications balloons_;
  std::optional<NotificationWay> last_way_;
};

}  // namespace nakhlora::win32
