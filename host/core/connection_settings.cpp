/*
 * Turns the kept connection into JSON text and back. Reading is stricter than parsing: the
 * object's shape, the address and the model name have to pass before a value is returned.
 */
#include "core/connection_settings.hpp"

#include <algorithm>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/model_server_url.hpp"

namespace nakhlora {

bool valid_model_name(std::string_view name) {
  return !name.empty() && name.size() <= max_model_name && std::none_of(name.begin(), name.end(), [](char c) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and count as below 0x20;
    // the cast keeps non-ASCII names valid.
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

std::string connection_settings_text(const ConnectionSettings& settings) {
  return nlohmann::json{{"baseUrl", settings.base_url}, {"model", settings.model}}.dump(2) + "\n";
}

std::optional<ConnectionSettings> parse_connection_settings(std::string_view text) {
  auto json = nlohmann::json::parse(text, nullptr, false);
  // Bad text gives a discarded value here instead of an exception, and that is no object. Exactly
  // two members, with both found below, leaves no room for extra ones.
  if (!json.is_object() || json.size() != 2) return std::nullopt;
  auto base = json.find("baseUrl");
  auto model = json.find("model");
  if (base == json.end() || model == json.end() || !base->is_string() || !model->is_string()) return std::nullopt;
  ConnectionSettings settings{base->get<std::string>(), model->get<std::string>()};
  // Only an address already in its normal form: anything else was not written by this program.
  auto normalised = normalise_base_url(settings.base_url);
  const auto* same = std::get_if<std::string>(&normalised);
  if (same == nullptr || *same != settings.base_url || !valid_model_name(settings.model)) return std::nullopt;
  return settings;
}

}  // namespace nakhlora
