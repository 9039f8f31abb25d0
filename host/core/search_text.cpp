/*
 * Turns UTF-8 text into folded words and compares them by prefix, so that spelling variants of a
 * word meet in one form. Text is decoded a character at a time, each character is classed, and
 * letters are folded into the word under way until something ends it. The byte offsets kept with a
 * word refer to the original text, whose length may differ from the folded form's. Indexing goes
 * further and adds to each Arabic word its shorter forms, capping how often a form is repeated.
 * Nothing is kept between calls.
 */
#include "core/search_text.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <unordered_map>

namespace nakhlora {

namespace {

// The base letter of each of U+00C0..U+017F, lower-case; '*' where it is two letters or not a
// letter (handled before the table is read).
constexpr std::string_view fold_latin_1 =
    "aaaaaa*ceeeeiiii"
    "dnooooo*ouuuuy**"
    "aaaaaa*ceeeeiiii"
    "dnooooo*ouuuuy*y";
constexpr std::string_view fold_latin_extended_a =
    "aaaaaacccccccc"
    "dddd"
    "eeeeeeeeee"
    "gggggggg"
    "hhhh"
    "iiiiiiiiii"
    "**jjkkk"
    "llllllllll"
    "nnnnnnnnn"
    "oooooo**"
    "rrrrrrssssssss"
    "tttttt"
    "uuuuuuuuuuuu"
    "wwyyy"
    "zzzzzzs";
// Both tables are read by plain offset, so one letter too few would shift all that follow. U+00E9
// is read at 0xE9 - 0xC0 = 41, an "e".
static_assert(fold_latin_1.size() == 0x40 && fold_latin_extended_a.size() == 0x80);

// A character, with how many bytes it took (0: not valid UTF-8 there).
struct FoldDecoded {
  char32_t c = 0;
  std::size_t size = 0;
};

// Reads text[at] unchecked, so `at` must lie inside the text. On size 0 the caller decides how to
// move on.
FoldDecoded fold_decode(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {lead, 1};
  std::size_t size = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (size == 0 || at + size > text.size()) return {};
  // Keeps the lead byte's payload bits: the mask is 0x1F for two bytes, 0x0F for three and 0x07
  // for four.
  char32_t c = lead & (0x7F >> size);
  for (std::size_t i = 1; i < size; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return {};
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  // A character spelt with more bytes than it needs is refused: E0 80 AF would otherwise read as
  // "/". Two-byte forms need no test, since C0 and C1 were given no size.
  const bool overlong = (size == 3 && c < 0x800) || (size == 4 && c < 0x10000);
  if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {};
  return {c, size};
}

// Does no checking of its own. U+0647 becomes D9 87.
void fold_encode(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// What a character does to the word under way: a letter grows it, a dropped one only lengthens its
// span in the text, a separator ends it, and a symbol ends it and forms a word alone.
enum class FoldKind { letter, dropped, separator, symbol };

bool in_range(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

// The order of the tests matters. The soft hyphen and the joiners lie inside separator ranges, and
// the skin tones inside a symbol range, so the dropped ones must be picked out first.
FoldKind fold_kind(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? FoldKind::letter
                                                                                                  : FoldKind::separator;
  // Marks on a letter, and the joiners and selectors that only change how it is drawn.
  if (in_range(c, 0x0300, 0x036F) || in_range(c, 0x0610, 0x061A) || in_range(c, 0x064B, 0x065F) || c == 0x0670 ||
      in_range(c, 0x06D6, 0x06DC) || in_range(c, 0x06DF, 0x06E4) || in_range(c, 0x06E7, 0x06E8) || in_range(c, 0x06EA, 0x06ED) ||
      c == 0x0640 || c == 0x00AD || c == 0x200C || c == 0x200D || c == 0x2060 || c == 0xFEFF ||
      in_range(c, 0xFE00, 0xFE0F) || in_range(c, 0x1F3FB, 0x1F3FF) || in_range(c, 0xE0000, 0xE007F)) {
    return FoldKind::dropped;
  }
  if (in_range(c, 0x0080, 0x00BF) || c == 0x00D7 || c == 0x00F7 || c == 0x060C || c == 0x061B || in_range(c, 0x061D, 0x061F) ||
      in_range(c, 0x066A, 0x066D) || c == 0x06D4 || in_range(c, 0x2000, 0x206F) || in_range(c, 0x3000, 0x303F) ||
      in_range(c, 0xFD3E, 0xFD3F) || in_range(c, 0xFF01, 0xFF0F) || in_range(c, 0xFF1A, 0xFF20)) {
    return FoldKind::separator;
  }
  if (in_range(c, 0x2100, 0x2BFF) || in_range(c, 0x1F000, 0x1FAFF)) return FoldKind::symbol;
  // Whatever is not listed counts as a letter. Han text without spaces is therefore one long word,
  // which a prefix match finds only from its start.
  return FoldKind::letter;
}

// A letter as the index keeps it, appended to `out`.
void fold_letter(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return;
  }
  // Cases that yield two letters return at once; the Arabic ones only replace `c`, which then
  // passes the ranges below and is encoded at the end.
  switch (c) {
    case 0x00C6: case 0x00E6: out += "ae"; return;
    case 0x00DE: case 0x00FE: out += "th"; return;
    case 0x00DF: out += "ss"; return;
    case 0x0132: case 0x0133: out += "ij"; return;
    case 0x0152: case 0x0153: out += "oe"; return;
    case 0x0623: case 0x0625: case 0x0622: case 0x0671: c = 0x0627; break;  // alef forms
    case 0x0649: case 0x06CC: case 0x0626: c = 0x064A; break;                // alef maqsura, Persian yeh, yeh seat
    case 0x0624: c = 0x0648; break;                                           // waw seat
    case 0x06A9: c = 0x0643; break;                                           // keheh
    default: break;
  }
  if (in_range(c, 0x00C0, 0x00FF)) {
    out += fold_latin_1[c - 0x00C0];
  } else if (in_range(c, 0x0100, 0x017F)) {
    out += fold_latin_extended_a[c - 0x0100];
  } else if (in_range(c, 0x0660, 0x0669) || in_range(c, 0x06F0, 0x06F9)) {
    // The low four bits are the digit in both blocks: U+0663 and U+06F3 both give "3".
    out += static_cast<char>('0' + (c & 0x0F));
  } else if (in_range(c, 0x0391, 0x03A9) || in_range(c, 0x0410, 0x042F)) {
    fold_encode(c + 0x20, out);
  } else if (in_range(c, 0x0400, 0x040F)) {
    fold_encode(c + 0x50, out);
  } else {
    fold_encode(c, out);
  }
}

constexpr std::string_view fold_teh_marbuta = "\u0629";
constexpr std::string_view fold_heh = "\u0647";

// Does nothing when no word is under way, so runs of separators yield no empty words.
void end_fold_word(std::vector<SearchWord>& words, SearchWord& word) {
  if (word.folded.empty()) return;
  // Teh marbuta is written as heh as often as not at a word's end, where alone it stands.
  if (word.folded.ends_with(fold_teh_marbuta)) word.folded.replace(word.folded.size() - fold_teh_marbuta.size(), fold_teh_marbuta.size(), fold_heh);
  words.push_back(std::move(word));
  // A moved-from string has no certain content, and search_words takes an empty `folded` to mean
  // that the next letter begins a word.
  word = {};
}

// Judged by the first character alone. Arabic digits are already ASCII here, so a number does not
// count.
bool is_arabic_word(std::string_view folded) {
  FoldDecoded first = folded.empty() ? FoldDecoded{} : fold_decode(folded, 0);
  return in_range(first.c, 0x0620, 0x06FF);
}

// How many characters `text` holds (valid UTF-8).
std::size_t fold_characters(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char b) { return (b & 0xC0) != 0x80; }));
}

}  // namespace

std::vector<SearchWord> search_words(std::string_view text) {
  std::vector<SearchWord> words;
  SearchWord word;
  for (std::size_t at = 0; at < text.size();) {
    FoldDecoded d = fold_decode(text, at);
    if (d.size == 0) {
      end_fold_word(words, word);
      ++at;
      continue;
    }
    switch (fold_kind(d.c)) {
      case FoldKind::letter:
        if (word.folded.empty()) word.begin = at;
        fold_letter(d.c, word.folded);
        word.end = at + d.size;
        break;
      case FoldKind::dropped:
        // A mark after a letter falls inside the word's span; one with no word before it is passed
        // over.
        if (!word.folded.empty()) word.end = at + d.size;
        break;
      case FoldKind::separator:
        end_fold_word(words, word);
        break;
      case FoldKind::symbol:
        end_fold_word(words, word);
        word.begin = at;
        word.end = at + d.size;
        // Only the symbol itself is folded, so a thumbs-up with a skin tone and one without are
        // the same word.
        fold_encode(d.c, word.folded);
        // A modifier or a selector after it belongs to it.
        for (FoldDecoded next; at + d.size < text.size() && (next = fold_decode(text, at + d.size)).size != 0 &&
                           fold_kind(next.c) == FoldKind::dropped;) {
          // Leaves `d` on the last character taken, so the step after the switch lands behind it.
          // A 4-byte emoji at 0 with a 4-byte skin tone moves `at` to 4 here, then to 8.
          at += d.size;
          d = next;
          word.end = at + d.size;
        }
        end_fold_word(words, word);
        break;
    }
    at += d.size;
  }
  end_fold_word(words, word);
  return words;
}

std::string search_fold(std::string_view text) {
  std::string out;
  for (const auto& word : search_words(text)) {
    if (!out.empty()) out += ' ';
    out += word.folded;
  }
  return out;
}

std::vector<std::string> search_forms(const std::string& folded) {
  std::vector<std::string> forms{folded};
  if (!is_arabic_word(folded)) return forms;
  constexpr std::string_view conjunctions[] = {"\u0648", "\u0641"};
  constexpr std::string_view prepositions[] = {"\u0628", "\u0643", "\u0644"};
  constexpr std::string_view article = "\u0627\u0644";
  constexpr std::string_view lam = "\u0644";
  // Duplicates are refused here, so the steps below may offer the same remainder twice.
  auto keep = [&](std::string_view rest) {
    if (fold_characters(rest) >= 2 && std::find(forms.begin(), forms.end(), rest) == forms.end()) forms.emplace_back(rest);
  };
  auto strip_one = [](std::string_view& word, std::span<const std::string_view> letters) {
    for (std::string_view letter : letters) {
      if (word.starts_with(letter)) {
        word.remove_prefix(letter.size());
        return true;
      }
    }
    return false;
  };
  // The views point into `folded`, not into `forms`, so they stay valid while `forms` grows.
  std::string_view rest = folded;
  if (strip_one(rest, conjunctions)) keep(rest);
  std::string_view after_preposition = rest;
  // Must be noted before the strip, which removes that very letter.
  const bool lam_before = after_preposition.starts_with(lam);
  if (strip_one(after_preposition, prepositions)) keep(after_preposition);
  // The article, behind a preposition or not; "لل" is ل with the article's alef left out.
  for (std::string_view base : {rest, after_preposition}) {
    if (base.starts_with(article)) keep(base.substr(article.size()));
  }
  // "للنخله" loses its first ل and keeps "لنخله"; the second ل stands for the article, so "نخله"
  // is kept too.
  if (lam_before && after_preposition.starts_with(lam)) keep(after_preposition.substr(lam.size()));
  return forms;
}

std::string search_index_text(std::string_view text) {
  std::string out;
  std::unordered_map<std::string, int> seen;
  for (const auto& word : search_words(text)) {
    for (auto& form : search_forms(word.folded)) {
      // Counted by form, not by word: "النخله" and "نخله" both use up the count of "نخله". The
      // fifth is left out, while the word's other forms may still go in.
      if (++seen[form] > search_repeats_indexed) continue;
      if (!out.empty()) out += ' ';
      out += form;
    }
  }
  return out;
}

// Only beginnings are compared, so "نخ" finds "وبالنخله" through its form "نخله". An empty term
// matches any word that has a form.
bool search_term_matches(const std::vector<std::string>& forms, const std::string& term) {
  return std::any_of(forms.begin(), forms.end(), [&](const std::string& form) { return form.starts_with(term); });
}

}  // namespace nakhlora
