/*
 * Formats a Windows error code as the system's message followed by the code in hexadecimal, or as
 * the code alone when the system has no text for it.
 */
#include "platform/win32/error_text.hpp"

#include <cstdio>

#include "platform/win32/wide_text.hpp"

namespace nakhlora::win32 {

std::string error_text(HRESULT result) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 static_cast<DWORD>(result), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = text != nullptr ? to_utf8(text) : std::string();
  if (text != nullptr) LocalFree(text);
  // System messages usually end in a line break, which would split the text from its number.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  char number[16];
  std::snprintf(number, sizeof number, "0x%08lX", static_cast<unsigned long>(result));
  return message.empty() ? std::string(number) : message + " (" + number + ")";
}

}  // namespace nakhlora::win32
