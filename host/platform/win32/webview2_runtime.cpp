#include "platform/win32/webview2_runtime.hpp"

#include <cstdio>

#include "WebView2.h"
#include "platform/win32/com_handler.hpp"

namespace nakhlora::win32 {

std::string error_text(HRESULT result) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 static_cast<DWORD>(result), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = text != nullptr ? to_utf8(text) : std::string();
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  char number[16];
  std::snprintf(number, sizeof number, "0x%08lX", static_cast<unsigned long>(result));
  return message.empty() ? std::string(number) : message + " (" + number + ")";
}

RuntimeCheck find_webview2_runtime() {
  wchar_t* version = nullptr;
  const HRESULT result = GetAvailableCoreWebView2BrowserVersionString(nullptr, &version);
  const bool found = SUCCEEDED(result) && version != nullptr;
  const std::string text = take_string(version);
  RuntimeCheck check;
  if (found) {
    check.version = text;
  } else {
    check.problem = "no WebView2 runtime is installed: " +
                    (FAILED(result) ? error_text(result) : std::string("the loader found none"));
  }
  return check;
}

}  // namespace nakhlora::win32
