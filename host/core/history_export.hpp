// The saved history as the pages' export file: every conversation whole, written as it is read
// from the file, one conversation in memory at a time, into a new file of the download folder.
#pragma once

#include <string>
#include <variant>

#include "core/history_store.hpp"

namespace nakhlora {

inline constexpr std::string_view history_export_name = "nakhlora-conversations.json";

// The text of one saved message in the export's shape, indented as the file's messages are.
std::string exported_message(const StoredMessage& message);
// A time in milliseconds since the epoch as the pages write it: UTC, ISO 8601, milliseconds.
std::string iso_time(std::int64_t ms);

// Writes the file into `folder` (never over a file that is there) and gives its path, or why
// not. A file not written whole is removed.
std::variant<std::string, HistoryError> export_history(HistoryStore& store, const std::string& folder);

}  // namespace nakhlora
