#include "platform/win32/toast_xml.hpp"

#include "platform/win32/wide_text.hpp"

namespace nakhlora::win32 {

namespace {

// `text` as XML character data or attribute text.
std::string xml_escaped(std::string_view text) {
  // Through UTF-16 and back: malformed UTF-8 becomes U+FFFD, which XML allows.
  const std::string valid = to_utf8(to_wide(text));
  std::string out;
  out.reserve(valid.size());
  for (const char c : valid) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
        out += c;
    }
  }
  return out;
}

}  // namespace

std::string toast_xml(std::string_view title, const std::optional<std::string>& body) {
  std::string xml = "<toast><visual><binding template=\"ToastGeneric\"><text>" + xml_escaped(title) + "</text>";
  if (body && !body->empty()) xml += "<text>" + xml_escaped(*body) + "</text>";
  return xml + "</binding></visual></toast>";
}

}  // namespace nakhlora::win32
