/*
 * Reads values out of a call's JSON arguments, checks their type, size and form, and returns them
 * as copies in plain strings, numbers and structs. A failed check rejects the call on the spot
 * under the argument's shown name and returns nothing or false, so the caller has only to return
 * and must not answer again. Small readers for ids, numbers and text are combined into the larger
 * ones for a conversation, a message, a tail or a page of the list. Checks run in order and stop
 * at the first failure, so the page is told one reason. No state is kept between calls.
 */
#include "core/commands/history_args.hpp"

#include "core/limits.hpp"
#include "core/text.hpp"
#include "core/utf8.hpp"

namespace nakhlora::commands::history_args {

namespace {

using nlohmann::json;

// The rejection texts of plain_id and id_list spell out 64, so they have to change together with
// this.
constexpr std::size_t max_id = 64;
constexpr std::size_t max_title = limits::title_bytes;
constexpr std::size_t max_text = HistoryStore::max_text_bytes;
constexpr std::uint64_t max_count = 1'000'000;
constexpr std::size_t max_query_units = 500;
constexpr std::uint64_t max_results = 200;
constexpr std::uint64_t max_time = 1ull << 53;  // what a page's number holds exactly
// An offset is in UTF-16 code units, of which a message's bytes hold at most as many.
constexpr std::uint64_t max_offset = max_text;

// Whole MiB: the division drops a remainder, so a limit that is not a multiple of 1 MiB would be
// shown too low.
const std::string mib_text = std::to_string(max_text / (1024 * 1024)) + " MiB";

}  // namespace

// `key` is where the value is looked up, `shown` the path the page reads in a rejection: `id`
// inside a message is shown as `message.id`.
std::optional<std::string> plain_id(Call& call, const json& in, std::string_view key, const std::string& shown) {
  const json* value = call.need(in, key, shown, ArgType::string);
  if (value == nullptr) return std::nullopt;
  const auto& text = value->get_ref<const std::string&>();
  if (!is_plain_id(text, max_id)) {
    call.reject_arg(shown, "an id is 1 to 64 letters, digits, `-` and `_`");
    return std::nullopt;
  }
  return text;
}

std::optional<std::string> conversation_id(Call& call) {
  return plain_id(call, call.args(), "conversationId", "conversationId");
}

std::optional<std::string> message_id(Call& call) { return plain_id(call, call.args(), "messageId", "messageId"); }

// Accepts 0, so a caller that needs at least 1 has to test for it, as search_request does.
std::optional<std::int64_t> bounded(Call& call, const json& in, std::string_view key, const std::string& shown,
                                    std::uint64_t max) {
  const json* value = call.need(in, key, shown, ArgType::id);
  if (value == nullptr) return std::nullopt;
  auto number = value->get<std::uint64_t>();
  if (number > max) {
    call.reject_arg(shown, "at most " + std::to_string(max));
    return std::nullopt;
  }
  // The cast keeps the value as long as `max` is below 2^63, which callers have to ensure;
  // max_time, 2^53, is well inside.
  return static_cast<std::int64_t>(number);
}

std::optional<std::int64_t> time_arg(Call& call, std::string_view key) {
  return bounded(call, call.args(), key, std::string(key), max_time);
}

std::optional<std::string> title(Call& call) {
  auto text = call.need_string("title");
  // Counts bytes, not characters: a letter that takes two bytes in UTF-8 uses up two of the limit.
  if (text && text->size() > max_title) {
    call.reject_arg("title", "a title is at most " + std::to_string(max_title) + " bytes long");
    return std::nullopt;
  }
  return text;
}

// `id` is taken as it comes: the caller has to check it first, for example with conversation_id.
std::optional<ConversationHead> conversation_head(Call& call, std::string id) {
  auto name = title(call);
  if (!name) return std::nullopt;
  auto created = time_arg(call, "createdAt");
  if (!created) return std::nullopt;
  auto updated = time_arg(call, "updatedAt");
  if (!updated) return std::nullopt;
  return ConversationHead{std::move(id), std::move(*name), *created, *updated, 0};
}

namespace {

// The argument at `key`, which must be there when `required`: false when the call was rejected,
// `value` null when it may be and was left out.
bool argument(Call& call, const json& in, std::string_view key, const std::string& shown, ArgType type, bool required,
              const json*& value) {
  // Cleared first, so that an argument left out is told from a given one by the null pointer
  // alone, whatever the caller's variable held.
  value = nullptr;
  if (!required) return call.lookup(in, key, shown, type, value);
  value = call.need(in, key, shown, type);
  return value != nullptr;
}

}  // namespace

std::optional<std::string> text(Call& call, const json& in, std::string_view key, const std::string& shown,
                                bool required) {
  const json* value = nullptr;
  if (!argument(call, in, key, shown, ArgType::string, required, value)) return std::nullopt;
  // An optional text left out becomes an empty string; an empty optional is kept for a rejected
  // call, so callers can tell the two apart.
  if (value == nullptr) return std::string();
  if (value->get_ref<const std::string&>().size() > max_text) {
    call.reject_arg(shown, "a message holds at most " + mib_text + " of text");
    return std::nullopt;
  }
  return value->get<std::string>();
}

std::optional<std::string> state(Call& call, const json& in, std::string_view key, const std::string& shown) {
  const json* value = call.need(in, key, shown, ArgType::string);
  if (value == nullptr) return std::nullopt;
  if (!is_message_state(value->get_ref<const std::string&>())) {
    call.reject_arg(shown, "a state is `streaming`, `complete`, `stopped`, `failed`, `length` or `filtered`");
    return std::nullopt;
  }
  return value->get<std::string>();
}

std::optional<std::string> details(Call& call, const json& in, std::string_view key, const std::string& shown,
                                   bool required) {
  const json* value = nullptr;
  if (!argument(call, in, key, shown, ArgType::object, required, value)) return std::nullopt;
  // The size is measured on the text written out again, which is also what is returned, not on
  // what the page typed. Blanks between tokens are gone and keys are sorted: `{"b": 1, "a": 2}`
  // becomes `{"a":2,"b":1}`, 13 bytes.
  std::string out = value ? value->dump() : "{}";
  if (out.size() > max_text) {
    call.reject_arg(shown, "a message's details are at most " + mib_text);
    return std::nullopt;
  }
  return out;
}

std::optional<StoredMessage> message(Call& call, bool with_state) {
  const json* item = call.need("message", ArgType::object);
  if (item == nullptr) return std::nullopt;
  // Each form has its own list of names, so `state` or `reasoning` beside the fields of the
  // earlier form rejects the call instead of being dropped unnoticed.
  const bool known = with_state
                         ? call.only_known(*item, "message.", {"id", "role", "content", "reasoning", "timestamp", "state", "details"})
                         : call.only_known(*item, "message.", {"id", "role", "content", "timestamp", "details"});
  if (!known) return std::nullopt;
  StoredMessage out;
  auto id = plain_id(call, *item, "id", "message.id");
  if (!id) return std::nullopt;
  out.id = std::move(*id);
  const json* role = call.need(*item, "role", "message.role", ArgType::string);
  if (role == nullptr) return std::nullopt;
  out.role = role->get<std::string>();
  // Narrower than the roles of a model request, which may also be `system`.
  if (out.role != "user" && out.role != "assistant") {
    call.reject_arg("message.role", "a role is `user` or `assistant`");
    return std::nullopt;
  }
  auto content = text(call, *item, "content", "message.content");
  if (!content) return std::nullopt;
  out.content = std::move(*content);
  auto timestamp = bounded(call, *item, "timestamp", "message.timestamp", max_time);
  if (!timestamp) return std::nullopt;
  out.timestamp = *timestamp;
  auto extras = details(call, *item, "details", "message.details", false);
  if (!extras) return std::nullopt;
  out.details = std::move(*extras);
  if (with_state) {
    auto reasoning = text(call, *item, "reasoning", "message.reasoning", false);
    if (!reasoning) return std::nullopt;
    out.reasoning = std::move(*reasoning);
    auto kept = state(call, *item, "state", "message.state");
    if (!kept) return std::nullopt;
    out.state = std::move(*kept);
  } else {
    // The earlier pages kept the reasoning in the details; it has a field of its own now.
    json parsed = json::parse(out.details);
    // With details `{"reasoning":"r","x":1}` the message gets the reasoning `r` and keeps the
    // details `{"x":1}`. A `reasoning` that is not a string stays in the details untouched. The
    // string has to be copied before the erase, which ends the life of what `at` points to.
    if (auto at = parsed.find("reasoning"); at != parsed.end() && at->is_string()) {
      out.reasoning = at->get<std::string>();
      parsed.erase(at);
      out.details = parsed.dump();
    }
  }
  return out;
}

bool tail(Call& call, std::string_view key, std::optional<TextTail>& out) {
  const std::string name(key);
  const json* value = nullptr;
  if (!call.lookup(call.args(), key, name, ArgType::object, value)) return false;
  // Left out is no error: the result is true and `out` stays as the caller set it.
  if (value == nullptr) return true;
  if (!call.only_known(*value, name + ".", {"offset", "text"})) return false;
  auto offset = bounded(call, *value, "offset", name + ".offset", max_offset);
  if (!offset) return false;
  auto added = text(call, *value, "text", name + ".text");
  if (!added) return false;
  // Set only once both parts have passed, so a rejected tail never leaves a half-filled value
  // behind.
  out = TextTail{*offset, std::move(*added)};
  return true;
}

std::optional<TextField> field(Call& call) {
  auto name = call.need_string("field");
  if (!name) return std::nullopt;
  if (*name == "content") return TextField::content;
  if (*name == "reasoning") return TextField::reasoning;
  call.reject_arg("field", "a field is `content` or `reasoning`");
  return std::nullopt;
}

bool list_page(Call& call, std::int64_t& limit, std::optional<ListCursor>& after) {
  // Without a `limit` the caller's value stands, so the caller has to put its default there before
  // the call. A given 0 is passed on.
  if (call.has("limit")) {
    auto value = bounded(call, call.args(), "limit", "limit", max_count);
    if (!value) return false;
    limit = *value;
  }
  const json* cursor = nullptr;
  if (!call.lookup(call.args(), "after", "after", ArgType::object, cursor)) return false;
  if (cursor == nullptr) return true;
  // The cursor needs both parts: the id tells apart conversations that share one change time.
  if (!call.only_known(*cursor, "after.", {"updatedAt", "id"})) return false;
  auto updated_at = bounded(call, *cursor, "updatedAt", "after.updatedAt", max_time);
  if (!updated_at) return false;
  auto id = plain_id(call, *cursor, "id", "after.id");
  if (!id) return false;
  after = ListCursor{*updated_at, std::move(*id)};
  return true;
}

bool search_request(Call& call, std::string& query, std::int64_t& limit) {
  auto text = call.need_string("query");
  if (!text) return false;
  // A view into `text`, so it has to be copied into `query` before this function returns.
  const std::string_view trimmed = trim_space(*text);
  // Measured after trimming, in UTF-16 units: a character outside the basic plane, such as most
  // emoji, counts as two, so 250 of them fill the limit.
  if (trimmed.empty() || utf16_length(trimmed) > max_query_units) {
    call.reject_arg("query", "a search is 1 to " + std::to_string(max_query_units) + " characters");
    return false;
  }
  query = std::string(trimmed);
  // Overwrites whatever the caller had in `limit`, unlike list_page.
  limit = 50;
  if (call.has("limit")) {
    auto value = bounded(call, call.args(), "limit", "limit", max_results);
    if (!value) return false;
    if (*value == 0) {
      call.reject_arg("limit", "at least 1");
      return false;
    }
    limit = *value;
  }
  return true;
}

std::optional<std::vector<std::string>> id_list(Call& call, std::string_view key) {
  const json* ids = call.need(key, ArgType::array);
  if (ids == nullptr) return std::nullopt;
  // Tested before the reserve, so the memory set aside is bounded by the limit and not by the
  // page.
  if (ids->size() > max_count) {
    call.reject_arg(key, "at most " + std::to_string(max_count) + " ids");
    return std::nullopt;
  }
  std::vector<std::string> out;
  out.reserve(ids->size());
  for (std::size_t i = 0; i < ids->size(); ++i) {
    const json& item = (*ids)[i];
    // One bad entry rejects the whole list and is named by its place from 0, so a bad third id is
    // shown as `ids[2]` for the key `ids`. Order and duplicates are kept, and an empty array gives
    // an empty list.
    if (!item.is_string() || !is_plain_id(item.get_ref<const std::string&>(), max_id)) {
      call.reject_arg(std::string(key) + "[" + std::to_string(i) + "]", "an id is 1 to 64 letters, digits, `-` and `_`");
      return std::nullopt;
    }
    out.push_back(item.get<std::string>());
  }
  return out;
}

}  // namespace nakhlora::commands::history_args
