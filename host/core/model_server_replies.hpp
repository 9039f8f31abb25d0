// What a model server answers besides the stream: its list of models, and the body of an HTTP
// error, from which the server's own message is shown to the user.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nakhlora {

inline constexpr std::size_t max_listed_models = 1000;
inline constexpr std::size_t max_error_message_bytes = 500;

// The model ids of a GET /models answer: {"data": [{"id": ...}, ...]} as OpenAI's, or
// {"models": [{"name": ...}, ...]} as Ollama's own. Sorted, each once, at most max_listed_models;
// entries without a usable id are skipped. The text to show when the body is neither.
std::variant<std::vector<std::string>, std::string> parse_model_list(std::string_view body);

// The server's own words from an error response: {"error": {"message"}}, {"error": "..."},
// {"message": ...} or {"detail": ...}; otherwise the body itself, trimmed. Shown as
// shown_server_text makes it. Empty for an empty body: the caller then shows the status line.
std::string server_error_message(std::string_view body, std::string_view api_key);

// Text a server sent, fit to be shown and saved: `api_key` masked (before anything is cut, so
// that no cut leaves part of it), then valid UTF-8 of at most max_error_message_bytes, cut at a
// character and marked with "…" when longer.
std::string shown_server_text(std::string_view text, std::string_view api_key);

}  // namespace nakhlora
