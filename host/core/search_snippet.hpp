// The excerpt a search result shows: the original text around its best match, the matched words
// marked by their UTF-16 offsets, as the page's strings count them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nakhlora {

struct Snippet {
  std::string text;
  std::vector<std::pair<std::size_t, std::size_t>> marks;  // [start, end) in UTF-16 code units
};

// The folded words of the user's query, each once, at most `max_terms` of them.
std::vector<std::string> search_query_terms(std::string_view query, std::size_t max_terms = 32);

// At most about `max_units` of `text` (white space run together) around the part where most of
// the `terms` match, with "…" where it was cut.
Snippet make_snippet(std::string_view text, const std::vector<std::string>& terms, std::size_t max_units = 160);

}  // namespace nakhlora
