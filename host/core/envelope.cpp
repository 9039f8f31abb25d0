/*
 * Turns a message body into a command and its arguments. The checks run from cheap to costly:
 * size, nesting depth, the parse itself, then the object's shape. The first one that fails decides
 * the text returned.
 */
#include "core/envelope.hpp"

#include "core/json_text.hpp"

namespace nakhlora {

namespace {

using nlohmann::json;

// Deeper bodies are refused before parsing: parts of the JSON library recurse per level.
constexpr int max_nesting = 128;

}  // namespace

std::string too_large_message() {
  return "malformed message: larger than " + std::to_string(max_body_bytes) + " bytes";
}

std::variant<Envelope, std::string> parse_envelope(std::string_view body) {
  // The limit is inclusive: a body of exactly 1048576 bytes goes on to the next check.
  if (body.size() > max_body_bytes) return too_large_message();
  if (json_nesting_depth(body, max_nesting) > max_nesting) {
    return "malformed message: nested more than " + std::to_string(max_nesting) + " levels deep";
  }
  std::optional<json> parsed_or_not = parse_json(body, max_nesting);
  if (!parsed_or_not) return std::string("malformed message: not valid JSON");
  json& parsed = *parsed_or_not;
  if (!parsed.is_object()) return std::string("malformed message: expected a JSON object");
  auto cmd = parsed.find("cmd");
  if (cmd == parsed.end()) return std::string("malformed message: missing `cmd`");
  if (!cmd->is_string()) return std::string("malformed message: `cmd` must be a string");
  Envelope envelope{cmd->get<std::string>(), json::object()};
  // Whatever value `args` has is moved over unchecked, null included, so a command has to test the
  // type itself; only an absent member leaves the empty object.
  if (auto args = parsed.find("args"); args != parsed.end()) envelope.args = std::move(*args);
  return envelope;
}

}  // namespace nakhlora
