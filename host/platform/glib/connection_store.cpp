/*
 * Keeps the connection settings in one small file. Both paths are fixed when the store is made,
 * and each call goes to the disk again, so nothing is cached between a save and the next load.
 * Failures to write or remove come back as text, while a failed read is simply no settings.
 */
#include "platform/glib/connection_store.hpp"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>

namespace nakhlora {

namespace {

constexpr int folder_mode = 0700;
constexpr int file_mode = 0600;

std::string take_message(GError* error) {
  std::string text = error->message;
  g_error_free(error);
  return text;
}

}  // namespace

// For the folder /a/b the path is /a/b/connection.json. It is built from folder_, which is
// declared first and so already set.
ConnectionStore::ConnectionStore(std::string folder)
    : folder_(std::move(folder)), path_(folder_ + G_DIR_SEPARATOR_S "connection.json") {}

std::string ConnectionStore::default_folder() {
  return std::string(g_get_user_config_dir()) + G_DIR_SEPARATOR_S "nakhlora-ai";
}

std::optional<ConnectionSettings> ConnectionStore::load() const {
  gchar* text = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path_.c_str(), &text, &length, nullptr)) return std::nullopt;
  // The view points into the buffer, which is therefore freed only after parsing.
  auto settings = parse_connection_settings(std::string_view(text, length));
  g_free(text);
  return settings;
}

HostError ConnectionStore::save(const ConnectionSettings& settings) const {
  // An existing folder counts as success here, so each save can ask for it.
  if (g_mkdir_with_parents(folder_.c_str(), folder_mode) != 0) {
    return "cannot make the settings folder: " + std::string(std::strerror(errno));
  }
  const std::string text = connection_settings_text(settings);
  GError* error = nullptr;
  // Written beside and renamed over, so that a crash leaves the old file or the new one.
  if (!g_file_set_contents_full(path_.c_str(), text.data(), static_cast<gssize>(text.size()),
                                G_FILE_SET_CONTENTS_CONSISTENT, file_mode, &error)) {
    return "cannot write the connection settings: " + take_message(error);
  }
  return std::nullopt;
}

HostError ConnectionStore::remove() const {
  if (::g_remove(path_.c_str()) != 0 && errno != ENOENT) {
    return "cannot remove the connection settings: " + std::string(std::strerror(errno));
  }
  return std::nullopt;
}

}  // namespace nakhlora
