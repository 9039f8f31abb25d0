// The history commands' argument checks: everything the page sends is checked here, on the main
// thread, before any of it reaches the store's thread.
#pragma once

#include <optional>
#include <string>

#include "core/commands/call.hpp"
#include "core/history_store.hpp"

namespace nakhlora::commands::history_args {

// An id of a conversation or a message at `key` of `in`.
std::optional<std::string> plain_id(Call& call, const nlohmann::json& in, std::string_view key, const std::string& shown);
std::optional<std::string> conversation_id(Call& call);
std::optional<std::string> message_id(Call& call);
// A whole number from 0 to `max`.
std::optional<std::int64_t> bounded(Call& call, const nlohmann::json& in, std::string_view key, const std::string& shown,
                                    std::uint64_t max);
std::optional<std::int64_t> time_arg(Call& call, std::string_view key);
std::optional<std::string> title(Call& call);
// The conversation `id` with its title, createdAt and updatedAt.
std::optional<ConversationHead> conversation_head(Call& call, std::string id);
// A message's text: at most a message's worth of UTF-8.
std::optional<std::string> text(Call& call, const nlohmann::json& in, std::string_view key, const std::string& shown,
                                bool required = true);
std::optional<std::string> state(Call& call, const nlohmann::json& in, std::string_view key, const std::string& shown);
// A JSON object as text (an empty one when it may be left out and is), at most a message's size.
std::optional<std::string> details(Call& call, const nlohmann::json& in, std::string_view key, const std::string& shown,
                                   bool required);
// `message`: with `with_state`, the message of addMessage (its state and reasoning); without,
// the one of the earlier saveMessage (reasoning in its details).
std::optional<StoredMessage> message(Call& call, bool with_state);
// A text's tail {offset, text} at `key` (optional: nothing there reads as `present` false).
bool tail(Call& call, std::string_view key, std::optional<TextTail>& out);
std::optional<TextField> field(Call& call);
// A page of the list: `limit` conversations at most, after the conversation `after` names by
// its change time and id. Both may be left out.
bool list_page(Call& call, std::int64_t& limit, std::optional<ListCursor>& after);
// What to search for: `query`, 1 to 500 UTF-16 units once trimmed, and `limit`, 1 to 200
// results (50 when left out).
bool search_request(Call& call, std::string& query, std::int64_t& limit);
// The ids in the array `key`.
std::optional<std::vector<std::string>> id_list(Call& call, std::string_view key);

}  // namespace nakhlora::commands::history_args
