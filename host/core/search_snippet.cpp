#include "core/search_snippet.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "core/search_text.hpp"
#include "core/utf8.hpp"

namespace nakhlora {

namespace {

constexpr std::string_view snippet_ellipsis = "\u2026";
constexpr std::size_t snippet_context_units = 30;  // shown before the best match

bool is_snippet_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::size_t snippet_sequence_size(unsigned char lead) { return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2; }

// UTF-16 code units of the bytes of `text` in [from, to).
std::size_t snippet_units(std::string_view text, std::size_t from, std::size_t to) {
  return utf16_length(text.substr(from, to - from));
}

struct SnippetMatch {
  std::size_t begin, end;
  std::uint32_t terms;  // which of the query's terms it matches
};

}  // namespace

std::vector<std::string> search_query_terms(std::string_view query, std::size_t max_terms) {
  std::vector<std::string> terms;
  for (auto& word : search_words(query)) {
    if (terms.size() == max_terms) break;
    if (std::find(terms.begin(), terms.end(), word.folded) == terms.end()) terms.push_back(std::move(word.folded));
  }
  return terms;
}

Snippet make_snippet(std::string_view text, const std::vector<std::string>& terms, std::size_t max_units) {
  std::vector<SnippetMatch> matches;
  const auto words = search_words(text);
  for (const auto& word : words) {
    const auto forms = search_forms(word.folded);
    std::uint32_t which = 0;
    for (std::size_t t = 0; t < terms.size() && t < 32; ++t) {
      if (search_term_matches(forms, terms[t])) which |= 1u << t;
    }
    if (which != 0) matches.push_back({word.begin, word.end, which});
  }

  // The best part: the match followed, within the excerpt's width, by the most of the terms.
  std::size_t anchor = 0;
  int best = 0;
  for (std::size_t i = 0; i < matches.size(); ++i) {
    std::uint32_t seen = 0;
    std::size_t width = 0;
    for (std::size_t j = i; j < matches.size(); ++j) {
      width = snippet_units(text, matches[i].begin, matches[j].end);
      if (width > max_units - snippet_context_units) break;
      seen |= matches[j].terms;
    }
    if (std::popcount(seen) > best) best = std::popcount(seen), anchor = matches[i].begin;
  }
  // Start at a word's beginning a little before it, or at the text's start. A word more bytes
  // before it than three times the context holds more units than the context (a unit takes at most
  // three bytes): those are passed over at once, so that a match late in a long text costs little.
  std::size_t start = 0;
  const auto near = std::partition_point(words.begin(), words.end(), [&](const auto& w) {
    return w.begin + 3 * snippet_context_units < anchor;
  });
  for (auto i = static_cast<std::size_t>(near - words.begin()); i < words.size() && words[i].begin < anchor; ++i) {
    if (snippet_units(text, words[i].begin, anchor) <= snippet_context_units) {
      start = i == 0 ? 0 : words[i].begin;
      break;
    }
  }

  Snippet out;
  const bool cut_before = start > 0;
  if (cut_before) out.text = snippet_ellipsis;
  const std::size_t budget = max_units - 1;  // room for the ellipsis at the end
  std::size_t used = cut_before ? 1 : 0;
  // Where the excerpt may end without cutting a word: its bytes, and the marks before it.
  std::size_t safe_bytes = out.text.size(), safe_marks = 0;
  auto next = std::find_if(matches.begin(), matches.end(), [&](const SnippetMatch& m) { return m.end > start; });
  bool in_mark = false, space = false;
  std::size_t at = start;
  while (at < text.size() && is_snippet_space(text[at])) ++at;
  for (; at < text.size();) {
    if (in_mark && at >= next->end) {
      out.marks.back().second = used;
      in_mark = false;
      ++next;
      safe_bytes = out.text.size(), safe_marks = out.marks.size();
    }
    if (is_snippet_space(text[at])) {
      space = true;
      ++at;
      safe_bytes = out.text.size(), safe_marks = out.marks.size();
      continue;
    }
    const std::size_t size = std::min(snippet_sequence_size(static_cast<unsigned char>(text[at])), text.size() - at);
    const std::size_t char_units = size == 4 ? 2 : 1;
    if (used + char_units + (space ? 1 : 0) > budget) break;
    if (space) out.text += ' ', ++used, space = false;
    if (!in_mark && next != matches.end() && at >= next->begin) {
      out.marks.emplace_back(used, used);
      in_mark = true;
    }
    out.text.append(text.substr(at, size));
    used += char_units;
    at += size;
  }
  if (in_mark) {
    if (at >= next->end) {
      out.marks.back().second = used;
    } else if (safe_bytes > 0) {
      // The text was cut inside a marked word: the excerpt ends before it.
      out.text.resize(safe_bytes);
      out.marks.resize(safe_marks);
    } else {
      out.marks.back().second = used;
    }
  }
  if (at < text.size()) {
    while (!out.text.empty() && out.text.back() == ' ') out.text.pop_back();
    out.text += snippet_ellipsis;
  }
  return out;
}

}  // namespace nakhlora
