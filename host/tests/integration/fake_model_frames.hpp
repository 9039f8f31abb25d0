// What the fake model server writes for each scenario: the bytes of a streamed chat completion,
// with the pauses before them.
#pragma once

#include <string>
#include <vector>

namespace nakhlora::testing {

struct Frame {
  std::string bytes;
  int delay_ms = 0;  // waited before the bytes are written
  bool cut = false;  // instead of bytes: the connection breaks
  int repeat = 1;    // written this many times, a millisecond apart: a body that never ends
};

struct FrameOptions {
  std::string model;
  std::string text;  // the last user message
  int delay_ms, gap_ms, rate, seconds;
  int size = 0, count = 1;  // the bytes of each big delta, and how many
  int piece = 3;            // the characters of each piece of echo
};

std::vector<Frame> scenario_frames(const std::string& scenario, const FrameOptions& options);

}  // namespace nakhlora::testing
