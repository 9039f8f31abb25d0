/*
 * Converts between UTF-8 and UTF-16 with two API calls each way, the first measuring the result
 * and the second filling a string of that length. Both UTF-8 readers go through convert and differ
 * only in flags and in whether they look at ok.
 */
#include "platform/win32/wide_text.hpp"

#include <windows.h>

namespace nakhlora {

namespace {

std::wstring convert(std::string_view text, DWORD flags, bool& ok) {
  ok = true;
  // MultiByteToWideChar fails on a zero length, so empty text is answered here and stays a
  // success.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, flags, text.data(), size, nullptr, 0);
  if (length <= 0) {
    ok = false;
    return {};
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, flags, text.data(), size, wide.data(), length);
  return wide;
}

}  // namespace

std::optional<std::wstring> utf8_to_wide(std::string_view text) {
  bool ok = false;
  // With this flag a malformed sequence makes the measuring call return 0.
  std::wstring wide = convert(text, MB_ERR_INVALID_CHARS, ok);
  if (!ok) return std::nullopt;
  return wide;
}

std::wstring to_wide(std::string_view text) {
  bool ok = false;
  return convert(text, 0, ok);
}

std::string to_utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), length, nullptr, nullptr);
  return out;
}

}  // namespace nakhlora
