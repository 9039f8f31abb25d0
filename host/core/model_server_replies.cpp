#include "core/model_server_replies.hpp"

#include <algorithm>

#include "core/json_text.hpp"
#include "core/model_service.hpp"
#include "core/text.hpp"
#include "core/utf8.hpp"

namespace nakhlora {

namespace {

using nlohmann::json;

// Lists of a thousand models are a few hundred kilobytes; the client bounds what it reads anyway.
constexpr std::size_t max_list_bytes = 8 * 1024 * 1024;
constexpr std::size_t max_model_id_bytes = 256;
constexpr std::string_view ellipsis = "…";

// At most max_error_message_bytes of valid UTF-8, cut before a character, never inside one.
std::string bounded(std::string_view text) {
  text = trim_space(text);
  if (text.empty()) return {};
  // Nothing past a few times the limit can be shown: a server's megabytes are not converted.
  std::string result = make_valid_utf8(text.substr(0, 4 * max_error_message_bytes));
  if (result.size() <= max_error_message_bytes) return result;
  std::size_t cut = max_error_message_bytes - ellipsis.size();
  while (cut > 0 && (static_cast<unsigned char>(result[cut]) & 0xC0) == 0x80) --cut;
  result.resize(cut);
  return result + std::string(ellipsis);
}

// The message a JSON error body carries, empty when it has none.
std::string message_in(const json& body) {
  if (const json* error = json_member(body, "error")) {
    if (error->is_string()) return error->get<std::string>();
    if (std::string message = json_string_member(*error, "message"); !message.empty()) return message;
  }
  if (std::string message = json_string_member(body, "message"); !message.empty()) return message;
  if (const json* detail = json_member(body, "detail")) {
    if (detail->is_string()) return detail->get<std::string>();
    // FastAPI servers (vLLM) list what was wrong with the request: [{"loc": ..., "msg": ...}].
    if (detail->is_array() && !detail->empty()) return json_string_member(detail->front(), "msg");
  }
  return {};
}

}  // namespace

std::variant<std::vector<std::string>, std::string> parse_model_list(std::string_view body) {
  if (body.size() > max_list_bytes) return std::string("the model list is too large");
  // Lists carry descriptions, prices and more per model; only the ids are kept as it parses.
  const auto only_ids = [](int depth, json::parse_event_t event, json& parsed) {
    if (event != json::parse_event_t::key) return true;
    const auto& key = parsed.get_ref<const std::string&>();
    if (depth == 1) return key == "data" || key == "models";
    if (depth == 3) return key == "id" || key == "name";
    return true;
  };
  const std::optional<json> parsed = parse_json(body, 128, only_ids);
  if (!parsed) return std::string("the model list is not valid JSON");
  const json* entries = json_member(*parsed, "data");
  const char* id_name = "id";
  if (entries == nullptr || !entries->is_array()) {
    entries = json_member(*parsed, "models");
    id_name = "name";
  }
  if (entries == nullptr || !entries->is_array()) {
    return std::string("the answer is not a model list: it has no `data` or `models` array");
  }
  std::vector<std::string> ids;
  for (const json& entry : *entries) {
    std::string id = json_string_member(entry, id_name);
    if (!id.empty() && id.size() <= max_model_id_bytes) ids.push_back(std::move(id));
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  if (ids.size() > max_listed_models) ids.resize(max_listed_models);
  return ids;
}

std::string shown_server_text(std::string_view text, std::string_view api_key) {
  return bounded(without_key(std::string(text), api_key));
}

std::string server_error_message(std::string_view body, std::string_view api_key) {
  // The key is masked in the body as it came and again in the message parsed from it: JSON may
  // spell the key's characters with escapes.
  const std::string masked = without_key(std::string(body), api_key);
  // Only a short body can be worth parsing for a message; a long one is shown cut anyway.
  if (masked.size() <= 64 * 1024) {
    if (const std::optional<json> parsed = parse_json(masked)) {
      if (std::string message = message_in(*parsed); !trim_space(message).empty()) {
        return shown_server_text(message, api_key);
      }
    }
  }
  return bounded(std::string_view(masked).substr(0, 4 * max_error_message_bytes));
}

}  // namespace nakhlora
