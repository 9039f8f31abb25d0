// The host's limits are the pages' limits: every member of the table the pages import has its
// constant here, with the same number.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "core/limits.hpp"

namespace nakhlora {
namespace {

TEST(Limits, TheHostHoldsTheNumbersThePagesRead) {
  std::ifstream file(NAKHLORA_LIMITS_TABLE);
  ASSERT_TRUE(file) << NAKHLORA_LIMITS_TABLE;
  const auto table = nlohmann::json::parse(file);
  const std::map<std::string, std::size_t> host = {
      {"bridgeMessageBytes", limits::bridge_message_bytes},
      {"requestBytes", limits::request_bytes},
      {"requestMessages", limits::request_messages},
      {"messageBytes", limits::message_bytes},
      {"titleBytes", limits::title_bytes},
      {"titleChars", limits::title_chars},
      {"attachedFileBytes", limits::attached_file_bytes},
      {"attachedFilesBytes", limits::attached_files_bytes},
  };
  ASSERT_EQ(table.size(), host.size()) << table.dump();
  for (const auto& [name, value] : table.items()) {
    ASSERT_TRUE(host.contains(name)) << name << " has no constant in the host";
    EXPECT_EQ(value.get<std::size_t>(), host.at(name)) << name;
  }
  // A title of the most code points the pages save fits the bytes the host keeps.
  EXPECT_LE(limits::title_chars * 4, limits::title_bytes);
  // A request's messages fit one bridge message with room for the rest of the call.
  EXPECT_LT(limits::request_bytes, limits::bridge_message_bytes);
  // So do a message's files, even with every character escaped in two as JSON.
  EXPECT_LT(limits::attached_files_bytes * 2, limits::bridge_message_bytes);
}

}  // namespace
}  // namespace nakhlora
