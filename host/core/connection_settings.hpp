// The connection the user made in the settings, as kept between runs: the server's address and
// the model, never the key (that goes to the desktop's keyring).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nakhlora {

struct ConnectionSettings {
  std::string base_url;  // as normalise_base_url made it
  std::string model;
  bool operator==(const ConnectionSettings&) const = default;
};

inline constexpr std::size_t max_model_name = 256;

// 1 to max_model_name bytes without control characters: a name goes into requests and onto
// the screen as it is.
bool valid_model_name(std::string_view name);

// {"baseUrl": ..., "model": ...}
std::string connection_settings_text(const ConnectionSettings& settings);

// Nothing for text that is not what connection_settings_text writes: a damaged or hand-edited
// file counts as no connection rather than as a half-read one.
std::optional<ConnectionSettings> parse_connection_settings(std::string_view text);

}  // namespace nakhlora
