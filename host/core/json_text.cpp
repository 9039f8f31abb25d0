/*
 * Scans text for nesting beyond a bound before the library parses it, then offers member lookups
 * that answer null or an empty string where a plain access would throw.
 */
#include "core/json_text.hpp"

namespace nakhlora {

int json_nesting_depth(std::string_view text, int limit) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      // In "a\"[" the backslash sets this flag, so the quote after it doesn't close the string and
      // the bracket stays uncounted.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return depth;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return depth;
}

std::optional<nlohmann::json> parse_json(std::string_view text, int max_depth,
                                         const nlohmann::json::parser_callback_t& keep) {
  if (json_nesting_depth(text, max_depth) > max_depth) return std::nullopt;
  nlohmann::json parsed;
  try {
    parsed = nlohmann::json::parse(text.begin(), text.end(), keep, /*allow_exceptions=*/false);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
  // A syntax error arrives as a discarded value, distinct from JSON null: the text "null" still
  // yields a value.
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

const nlohmann::json* json_member(const nlohmann::json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(name);
  // Points into `object`, so it is valid only while that lives and keeps the member.
  return found == object.end() ? nullptr : &*found;
}

std::string json_string_member(const nlohmann::json& object, const char* name) {
  const nlohmann::json* value = json_member(object, name);
  return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

}  // namespace nakhlora
