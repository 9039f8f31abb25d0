// Choosing a response's media type: the content's leading bytes first, then the path's extension.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace nakhlora {

// The media type that the leading bytes reveal, if they reveal one other than plain text.
std::optional<std::string_view> sniff_mime(std::span<const std::uint8_t> content);

// The extension table: the text after the path's last dot (the whole path when it has none).
std::string_view mime_from_extension(std::string_view path);

// ".svg" paths go by extension (an SVG sniffs as XML); everything else is sniffed first.
std::string_view choose_mime(std::string_view path, std::span<const std::uint8_t> content);

}  // namespace nakhlora
