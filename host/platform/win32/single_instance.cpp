#include "platform/win32/single_instance.hpp"

#include "platform/win32/main_window.hpp"
#include "platform/win32/wide_text.hpp"

namespace nakhlora::win32 {

SingleInstance::SingleInstance(const std::string& identifier) {
  // Local: one per user session, as the user's data folder is.
  mutex_ = CreateMutexW(nullptr, FALSE, (L"Local\\" + to_wide(identifier)).c_str());
  if (mutex_ == nullptr || GetLastError() != ERROR_ALREADY_EXISTS) return;
  second_ = true;
  // The first one may still be making its window: it is looked for a few seconds.
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (HWND window = find_main_window()) {
      DWORD owner = 0;
      GetWindowThreadProcessId(window, &owner);
      // Started by the user, this one may hand the foreground on.
      AllowSetForegroundWindow(owner);
      PostMessageW(window, come_forward_message(), 0, 0);
      return;
    }
    Sleep(100);
  }
}

SingleInstance::~SingleInstance() {
  if (mutex_ != nullptr) CloseHandle(mutex_);
}

}  // namespace nakhlora::win32
