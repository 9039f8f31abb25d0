#include "core/model_service.hpp"

#include <algorithm>

namespace nakhlora {

std::string_view key_storage_name(KeyStorage storage) {
  switch (storage) {
    case KeyStorage::none: return "none";
    case KeyStorage::session: return "session";
    case KeyStorage::secret_service: return "secret-service";
  }
  return "none";
}

std::string without_key(std::string text, std::string_view key) {
  if (key.empty()) return text;
  // A server's text may hold the key cut anywhere (a body cut short, a header echoed in part):
  // any run of this many of its first characters is as good as a leak. A shorter key is masked
  // whole, however ordinary the word it makes.
  constexpr std::size_t telling_run = 8;
  const std::string_view anchor = key.substr(0, std::min(key.size(), telling_run));
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = text.find(anchor); at != std::string::npos; at = text.find(anchor, from)) {
    std::size_t run = anchor.size();
    while (run < key.size() && at + run < text.size() && text[at + run] == key[run]) ++run;
    out.append(text, from, at - from);
    out.append("[key]");
    from = at + run;
  }
  if (from == 0) return text;
  out.append(text, from, std::string::npos);
  return out;
}

}  // namespace nakhlora
