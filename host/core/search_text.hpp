// How saved text is folded for search, the same for what is indexed and for what the user types:
// Arabic without its diacritics and tatweel, its alef forms, alef maqsura and yeh, a word's final
// teh marbuta and heh, and the hamza seats made one; the Persian and Urdu yeh and kaf read as the
// Arabic ones; Latin letters lower-case and without accents; digits in any of the Arabic scripts
// as ASCII ones. Punctuation separates words; an emoji or another symbol is a word of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nakhlora {

// One word of a text: where it is in the text, in bytes, and its folded form.
struct SearchWord {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string folded;
};

// The words of UTF-8 `text`, in order. A byte that does not begin a valid character separates.
std::vector<SearchWord> search_words(std::string_view text);

// The folded words of `text`, one space between them.
std::string search_fold(std::string_view text);

// A folded word and, for an Arabic one, what is left of it behind the article and the attached
// letters (و ف, then ب ك ل, then ال; ل with ال is written لل): "وبالنخله" gives "بالنخله",
// "النخله" and "نخله" too. What is left is at least two letters.
std::vector<std::string> search_forms(const std::string& folded);

// What the index holds for `text`: every word's forms, one space between them, each form as often
// as it occurs up to `search_repeats_indexed` times. Nothing searches for phrases, and past a few
// repeats a word ranks no higher: a long reply's index is its vocabulary, not a copy of it.
constexpr int search_repeats_indexed = 4;
std::string search_index_text(std::string_view text);

// Whether a word of folded `forms` begins with the folded `term`.
bool search_term_matches(const std::vector<std::string>& forms, const std::string& term);

}  // namespace nakhlora
