// JSON text from outside parsed without exceptions, and refused before parsing when nested deeper
// than a bound: parts of the JSON library recurse per level.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace nakhlora {

// Deepest nesting of arrays and objects in `text`, counted without parsing; stops counting past
// `limit`, so that a value above `limit` means "too deep".
int json_nesting_depth(std::string_view text, int limit);

// The value `text` holds, or nothing when it is not JSON or nests deeper than `max_depth`; `keep`,
// when given, decides as the parser goes what is kept of it.
std::optional<nlohmann::json> parse_json(std::string_view text, int max_depth = 128,
                                         const nlohmann::json::parser_callback_t& keep = nullptr);

// The member `name` of `object`, or null when `object` is no object or has no such member.
const nlohmann::json* json_member(const nlohmann::json& object, const char* name);
// The member `name` when it is a string; otherwise empty.
std::string json_string_member(const nlohmann::json& object, const char* name);

}  // namespace nakhlora
