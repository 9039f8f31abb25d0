/*
 * Picks a media type from leading bytes, falling back to the path's extension. A response goes
 * through choose_mime, which tries the fixed signatures, then the HTML markers, then the extension
 * table, and ends at text/html when nothing fits. The tables are constant and the answers are
 * views of string literals, so they outlive the content and path passed in.
 */
#include "core/mime.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace nakhlora {

namespace {

// An empty mask means that every byte must match. Byte strings holding a NUL need an explicit
// length, since a view made from a plain literal would end at the first NUL.
struct Signature {
  std::string_view bytes;  // '?' in `mask` positions matches any byte
  std::string_view mask;
  std::string_view mime;
};

// Binary formats recognised by a fixed prefix. The mask marks bytes that may be anything.
constexpr std::array signatures{
    Signature{"\x89PNG\r\n\x1a\n", "", "image/png"},
    Signature{std::string_view("\0\0\1\0", 4), "", "image/vnd.microsoft.icon"},
    Signature{std::string_view("\0\0\2\0", 4), "", "image/x-icon"},  // cursor resource
    Signature{"MZ", "", "application/vnd.microsoft.portable-executable"},
    Signature{"GIF87a", "", "image/gif"},
    Signature{"GIF89a", "", "image/gif"},
    Signature{"\xFF\xD8\xFF", "", "image/jpeg"},
    Signature{"RIFF????WEBPVP", "xxxx????xxxxxx", "image/webp"},
    Signature{"RIFF????WAVE", "xxxx????xxxx", "audio/wav"},
    Signature{"BM", "", "image/bmp"},
    Signature{"%PDF-", "", "application/pdf"},
    Signature{"PK\x03\x04", "", "application/zip"},
    Signature{"\x1F\x8B\x08", "", "application/gzip"},
    Signature{std::string_view("\0asm", 4), "", "application/wasm"},
    Signature{"wOFF", "", "font/woff"},
    Signature{"wOF2", "", "font/woff2"},
    Signature{"OTTO", "", "font/otf"},
    Signature{std::string_view("\0\1\0\0", 4), "", "font/ttf"},
    Signature{std::string_view("OggS\0", 5), "", "audio/ogg"},
    Signature{"ID3", "", "audio/mpeg"},
    Signature{"\x1A\x45\xDF\xA3", "", "video/webm"},
    Signature{"????ftyp", "????xxxx", "video/mp4"},
};

bool matches(std::string_view content, const Signature& sig) {
  if (content.size() < sig.bytes.size()) return false;
  for (std::size_t i = 0; i < sig.bytes.size(); ++i) {
    bool any = i < sig.mask.size() && sig.mask[i] == '?';
    if (!any && content[i] != sig.bytes[i]) return false;
  }
  return true;
}

// Markers that open an HTML document; each must be followed by a blank or ">" (as "<B" must
// not match "<BUTTON"), except the comment opener.
constexpr std::string_view html_markers[] = {
    "<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT",
    "<TABLE", "<A", "<STYLE", "<TITLE", "<B", "<BODY", "<BR", "<P",
};

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           // toupper is undefined for negative values, which a plain char above 0x7F can be, hence
           // the casts.
           return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
         });
}

// Skips a UTF-8 byte order mark and then leading whitespace, so a marker counts only as the first
// real text; content that is all whitespace is not HTML.
bool looks_like_html(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::size_t start = text.find_first_not_of(" \t\n\r\f");
  if (start == std::string_view::npos) return false;
  text.remove_prefix(start);
  if (text.starts_with("<!--")) return true;
  return std::any_of(std::begin(html_markers), std::end(html_markers), [&](std::string_view marker) {
    // The size test keeps the read of the following character in bounds. For "<body>", the marker
    // "<B" fails on the "o" after it, and "<BODY" then succeeds on ">".
    if (!starts_with_nocase(text, marker) || text.size() == marker.size()) return false;
    char next = text[marker.size()];
    return next == ' ' || next == '>';
  });
}

// `ext` is lower case without its dot and is compared exactly, so "JS" does not find "js".
struct Extension {
  std::string_view ext;
  std::string_view mime;
};

constexpr std::array extensions{
    Extension{"js", "text/javascript"},     Extension{"mjs", "text/javascript"},
    Extension{"css", "text/css"},           Extension{"less", "text/css"},
    Extension{"sass", "text/css"},          Extension{"styl", "text/css"},
    Extension{"html", "text/html"},         Extension{"json", "application/json"},
    Extension{"jsonld", "application/ld+json"},
    Extension{"ico", "image/vnd.microsoft.icon"},
    Extension{"svg", "image/svg+xml"},      Extension{"txt", "text/plain"},
    Extension{"csv", "text/csv"},           Extension{"rtf", "application/rtf"},
    Extension{"mp4", "video/mp4"},          Extension{"bin", "application/octet-stream"},
};

}  // namespace

// The first matching signature wins, and HTML is tried only after all of them. Empty content gives
// nothing.
std::optional<std::string_view> sniff_mime(std::span<const std::uint8_t> content) {
  std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
  for (const Signature& sig : signatures) {
    if (matches(text, sig)) return sig.mime;
  }
  if (looks_like_html(text)) return "text/html";
  return std::nullopt;
}

// "app.min.js" is looked up as "js". An extension that is not in the table, or a path such as
// "index", gets text/html.
std::string_view mime_from_extension(std::string_view path) {
  std::size_t dot = path.rfind('.');
  std::string_view ext = dot == std::string_view::npos ? path : path.substr(dot + 1);
  for (const Extension& e : extensions) {
    if (e.ext == ext) return e.mime;
  }
  return "text/html";
}

std::string_view choose_mime(std::string_view path, std::span<const std::uint8_t> content) {
  // An SVG that opens with "<!--" would otherwise be sniffed as text/html.
  if (!path.ends_with(".svg")) {
    if (auto sniffed = sniff_mime(content)) return *sniffed;
  }
  return mime_from_extension(path);
}

}  // namespace nakhlora
