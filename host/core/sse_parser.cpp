#include "core/sse_parser.hpp"

#include <algorithm>

namespace nakhlora {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

}  // namespace

SseBatch SseParser::feed(std::string_view bytes) {
  SseBatch batch;
  if (spent(batch)) return batch;
  // The mark may itself arrive in pieces; hold the first bytes until they show whether it is one.
  if (!bom_checked_) {
    const std::size_t take = std::min(byte_order_mark.size() - bom_prefix_.size(), bytes.size());
    bom_prefix_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (bom_prefix_.size() < byte_order_mark.size() && byte_order_mark.starts_with(bom_prefix_)) return batch;
    bom_checked_ = true;
    const std::string head = bom_prefix_ == byte_order_mark ? std::string() : std::move(bom_prefix_);
    bom_prefix_.clear();
    scan(head, batch);
  }
  scan(bytes, batch);
  return batch;
}

SseBatch SseParser::finish() {
  SseBatch batch;
  if (spent(batch)) return batch;
  if (!bom_checked_) {
    bom_checked_ = true;
    scan(bom_prefix_, batch);  // too short to be the whole mark, so plain bytes
  }
  finished_ = true;
  if (!failed_ && !line_.empty()) take_line(line_, batch);
  line_.clear();
  if (!failed_) dispatch(batch);
  return batch;
}

bool SseParser::spent(SseBatch& batch) const {
  if (failed_) batch.error = SseError::too_large;
  return failed_ || finished_;
}

void SseParser::scan(std::string_view bytes, SseBatch& batch) {
  while (!bytes.empty() && !failed_) {
    if (after_cr_) {
      after_cr_ = false;
      if (bytes.front() == '\n') {
        bytes.remove_prefix(1);
        continue;
      }
    }
    const std::size_t end = bytes.find_first_of("\r\n");
    const std::string_view piece = bytes.substr(0, end);
    if (line_.size() + piece.size() > limit_) {
      fail(batch);
      return;
    }
    if (end == std::string_view::npos) {
      line_.append(piece);
      return;
    }
    if (line_.empty()) {
      take_line(piece, batch);
    } else {
      line_.append(piece);
      take_line(line_, batch);
      line_.clear();
    }
    after_cr_ = bytes[end] == '\r';
    bytes.remove_prefix(end + 1);
  }
}

void SseParser::take_line(std::string_view line, SseBatch& batch) {
  if (line.empty()) return dispatch(batch);
  if (line.front() == ':') return;  // a comment: servers send them to keep the connection open
  const std::size_t colon = line.find(':');
  const std::string_view field = line.substr(0, colon);
  std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
  if (value.starts_with(' ')) value.remove_prefix(1);
  if (field == "data") {
    if (data_.size() + value.size() + 1 > limit_) return fail(batch);
    data_.append(value);
    data_.push_back('\n');
  } else if (field == "event") {
    type_ = value;
  } else if (field == "id") {
    if (value.find('\0') == std::string_view::npos) last_id_ = value;
  }
  // `retry:` and unknown fields change nothing here: a broken chat stream is never resumed, since
  // asking again would start a different answer.
}

void SseParser::dispatch(SseBatch& batch) {
  if (data_.empty()) {
    type_.clear();
    return;
  }
  data_.pop_back();
  batch.events.push_back({type_.empty() ? std::string("message") : std::move(type_), std::move(data_), last_id_});
  data_.clear();
  type_.clear();
}

void SseParser::fail(SseBatch& batch) {
  failed_ = true;
  batch.error = SseError::too_large;
  line_.clear();
  line_.shrink_to_fit();
  data_.clear();
  data_.shrink_to_fit();
}

}  // namespace nakhlora
