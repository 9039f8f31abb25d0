/*
 * Writes the saved conversations as one JSON array into a newly reserved file. The outer structure
 * is put together by hand as text, while values and whole messages are rendered by the JSON
 * library and indented to fit, so only the conversation at hand has to be in memory. Text passes
 * through a buffer that must be flushed before the descriptor is closed. On a failure after the
 * file is reserved, it is removed again.
 */
#include "core/history_export.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/download_files.hpp"
#include "core/files.hpp"

namespace nakhlora {

namespace {

using nlohmann::ordered_json;

// `text` (JSON of two-space indentation) with every line after the first indented `by` more,
// for a value set inside the file's own indentation.
std::string indented(const std::string& text, std::string_view by) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    out += c;
    // The JSON writer escapes line breaks inside strings, so a raw one here is layout and the
    // added indentation never alters a value.
    if (c == '\n') out += by;
  }
  return out;
}

// What the export keeps of a message's details: attached files by name, the model and its usage.
void add_details(ordered_json& out, const std::string& details) {
  // Parsing without exceptions: damaged details give a discarded value, which is no object, and
  // the message is exported without them.
  const auto parsed = nlohmann::json::parse(details, nullptr, false);
  if (!parsed.is_object()) return;
  if (auto files = parsed.find("attachments"); files != parsed.end() && files->is_array()) {
    ordered_json names = ordered_json::array();
    // An attachment is either a bare name or an object with a "name"; entries of another shape are
    // left out.
    for (const auto& file : *files) {
      if (file.is_string()) names.push_back(file.get<std::string>());
      if (file.is_object() && file.contains("name") && file["name"].is_string()) names.push_back(file["name"].get<std::string>());
    }
    if (!names.empty()) out["attachments"] = std::move(names);
  }
  auto reply = parsed.find("modelReply");
  if (reply == parsed.end() || !reply->is_object()) return;
  if (auto model = reply->find("model"); model != reply->end() && model->is_string()) out["model"] = *model;
  ordered_json usage = ordered_json::object();
  for (const char* key : {"completionTokens", "tokensPerSecond"}) {
    if (auto value = reply->find(key); value != reply->end() && value->is_number()) usage[key] = *value;
  }
  if (!usage.empty()) out["usage"] = std::move(usage);
}

// Writes through a buffer, so that a long conversation is a few large writes.
class FileWriter {
 public:
  explicit FileWriter(int fd) : fd_(fd) {}
  bool add(std::string_view text) {
    buffer_ += text;
    // Writes out once 65536 bytes have gathered; what is left below that reaches the file only
    // through a last flush.
    return buffer_.size() < (1u << 16) || flush();
  }
  bool flush() {
    if (write_whole(fd_, buffer_) != 0) return false;
    buffer_.clear();
    return true;
  }

 private:
  int fd_;
  std::string buffer_;
};

}  // namespace

std::string iso_time(std::int64_t ms) {
  using namespace std::chrono;
  const sys_time<milliseconds> time{milliseconds{ms}};
  // floor rather than a cast, which would round towards zero: -1 ms belongs to the day before the
  // epoch and gives "1969-12-31T23:59:59.999Z".
  const auto day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{time - day};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count()),
                static_cast<int>(clock.subseconds().count()));
  return text;
}

std::string exported_message(const StoredMessage& m) {
  ordered_json out = {{"id", m.id},
                      {"role", m.role},
                      {"content", m.content},
                      {"timestamp", iso_time(m.timestamp)},
                      {"isStreaming", false},
                      {"state", m.state}};
  if (!m.reasoning.empty()) out["reasoning"] = m.reasoning;
  add_details(out, m.details);
  // Text that is not valid UTF-8 cannot be in the file: it was checked on its way in, and
  // replaced if the file was mended by hand since.
  return indented(out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace), "      ");
}

std::variant<std::string, HistoryError> export_history(HistoryStore& store, const std::string& folder) {
  auto reserved = reserve_download_file(folder, std::string(history_export_name));
  if (auto* why = std::get_if<std::string>(&reserved)) return HistoryError{HistoryError::Kind::unavailable, *why};
  const auto [fd, path] = std::get<ReservedFile>(reserved);
  FileWriter out(fd);
  bool written = true;
  bool first = true;
  auto error = store.each_conversation([&](const ConversationHead& head, std::vector<StoredMessage>& messages) {
    // The opening bracket comes with the first conversation, so an empty history is still
    // undecided after the loop and becomes "[]" below.
    std::string text = first ? "[\n  {\n" : ",\n  {\n";
    first = false;
    const auto member = [](std::string_view name, const std::string& value) {
      return "    \"" + std::string(name) + "\": " + ordered_json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    text += member("id", head.id) + ",\n" + member("title", head.title) + ",\n    \"messages\": [";
    written = out.add(text);
    for (std::size_t i = 0; written && i < messages.size(); ++i) {
      written = out.add((i == 0 ? "\n      " : ",\n      ") + exported_message(messages[i]));
    }
    // Without messages the bracket closes on the line it was opened on, as "messages": [].
    text = messages.empty() ? "],\n" : "\n    ],\n";
    text += member("createdAt", iso_time(head.created_at)) + ",\n" + member("updatedAt", iso_time(head.updated_at)) + "\n  }";
    written = written && out.add(text);
    return written;
  });
  // The flush comes last, after the closing bracket, and is skipped once a write has failed.
  written = written && out.add(first ? "[]" : "\n]") && out.flush();
  // Read before close_file and remove_file, since either may overwrite errno.
  const int system = errno;
  const bool closed = close_file(fd) == 0;
  if (!error && written && closed) return path;
  remove_file(path);
  // An error from the store itself goes before one from writing the file.
  if (error) return *error;
  return HistoryError{is_disk_full_error(system) ? HistoryError::Kind::full : HistoryError::Kind::failed,
                      "cannot write " + path + ": " + std::strerror(system)};
}

}  // namespace nakhlora
