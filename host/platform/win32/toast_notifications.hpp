// Desktop notifications as Windows toasts under the program's application identifier, through the
// Windows Runtime's ToastNotificationManager. Windows shows them only for an identifier it knows
// (the installer registers the program's); elsewhere, and where the Runtime has no toasts (Wine),
// this says so and shows nothing.
#pragma once

#include <string>

#include "core/host_services.hpp"
#include "platform/win32/com_handler.hpp"
#include "platform/win32/toast_interfaces.hpp"

namespace nakhlora::win32 {

class ToastNotifications {
 public:
  // On the main thread, with COM started there.
  explicit ToastNotifications(const std::wstring& application_id);
  ~ToastNotifications();
  ToastNotifications(const ToastNotifications&) = delete;
  ToastNotifications& operator=(const ToastNotifications&) = delete;

  // Why this system shows no toasts at all; nothing when it may.
  const HostError& unavailable() const { return unavailable_; }

  // Nothing once Windows took the toast; otherwise why it did not.
  HostError show(const NotificationRequest& request);

 private:
  bool runtime_started_ = false;
  ComPtr<winrt::IToastNotificationFactory> factory_;
  ComPtr<winrt::IToastNotifier> notifier_;
  HostError unavailable_;
};

}  // namespace nakhlora::win32
