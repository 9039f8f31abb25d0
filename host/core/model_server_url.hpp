// The address of the user's own OpenAI-compatible model server (Ollama, llama.cpp, vLLM, LM
// Studio, hosted APIs), as typed into the settings, made into the base every endpoint hangs off:
// http or https, a host, no credentials, query or fragment, and "/v1" when no path was given.
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace nakhlora {

enum class BaseUrlError {
  empty,
  too_long,
  bad_character,  // a blank or control character inside, or bytes that are not UTF-8
  not_a_url,
  no_scheme,      // "localhost:11434": the settings page suggests "http://" in front
  bad_scheme,     // anything but http and https
  no_host,
  bad_host,       // an IPv6 zone, which cannot be written back into an address
  bad_port,
  has_userinfo,   // "user:key@host": keys go in their own field, never in an address that is shown
  has_query,
  has_fragment,
};

// The code the settings page shows its own text for.
std::string_view base_url_error_code(BaseUrlError error);

// `text` trimmed and checked; the scheme and host in lower case, trailing slashes removed, and
// "/v1" as the path when there was none. A path the user gave is kept as given:
//   "http://127.0.0.1:11434"             -> "http://127.0.0.1:11434/v1"
//   "https://api.example.com/openai/v1/" -> "https://api.example.com/openai/v1"
std::variant<std::string, BaseUrlError> normalise_base_url(std::string_view text);

// The endpoints under a base from normalise_base_url.
std::string chat_completions_url(std::string_view base_url);
std::string models_url(std::string_view base_url);

// Whether the base names this machine (localhost, 127.0.0.0/8, ::1): such a server is asked
// directly, never through a proxy.
bool is_loopback_url(std::string_view base_url);

}  // namespace nakhlora
