#include "core/model_service.hpp"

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
  // Short keys would mask ordinary words and tell nothing worth hiding anyway.
  if (key.size() < 4) return text;
  for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + 5)) {
    text.replace(at, key.size(), "[key]");
  }
  return text;
}

}  // namespace nakhlora
