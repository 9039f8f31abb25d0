/*
 * Asks the WebView2 loader for an installed runtime's version and turns the answer into a
 * RuntimeCheck: version is set only when one was found, problem only when none was.
 */
#include "platform/win32/webview2_runtime.hpp"

#include "WebView2.h"
#include "platform/win32/com_handler.hpp"
#include "platform/win32/error_text.hpp"

namespace nakhlora::win32 {

RuntimeCheck find_webview2_runtime() {
  wchar_t* version = nullptr;
  const HRESULT result = GetAvailableCoreWebView2BrowserVersionString(nullptr, &version);
  // A success code with a null string still counts as not found.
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
