#include "core/search_text.hpp"

#include <gtest/gtest.h>

#include "core/search_snippet.hpp"

namespace nakhlora {
namespace {

struct Fold {
  const char* name;
  const char* text;
  const char* folded;
};

TEST(SearchText, FoldsTheWaysAWordIsWritten) {
  const Fold cases[] = {
      {"tashkeel", "مُحَمَّدٌ", "محمد"},
      {"superscript alef and quranic marks", "رَحْمَٰنِ ۖ", "رحمن"},
      {"tatweel", "نـــخلة", "نخله"},
      {"alef forms", "أحمد إسلام آمن ٱلله", "احمد اسلام امن الله"},
      {"alef maqsura and yeh", "على علي", "علي علي"},
      {"teh marbuta at a word's end only", "مدرسة مدرستي", "مدرسه مدرستي"},
      {"teh marbuta behind tashkeel", "مَدْرَسَةٌ", "مدرسه"},
      {"hamza seats", "مؤمن بئر", "مومن بير"},
      {"persian yeh and keheh", "کتاب فارسی", "كتاب فارسي"},
      {"arabic and persian digits", "٢٠٢٤ ۱۲", "2024 12"},
      {"arabic punctuation separates", "نعم،لا؛ماذا؟", "نعم لا ماذا"},
      {"latin case and accents", "Café CRÈME Ångström Straße Œuvre Łódź", "cafe creme angstrom strasse oeuvre lodz"},
      {"combining accents", "Cafe\u0301", "cafe"},
      {"punctuation", "don't-stop: (x+y)=\"z\"", "don t stop x y z"},
      {"mixed scripts", "Palm النخلة 2x", "palm النخله 2x"},
      {"persian zero-width non-joiner joins", "می\u200cخواهم", "ميخواهم"},
      {"emoji are words of their own", "palm🌴tree 👍🏽", "palm 🌴 tree 👍"},
      {"zwj sequence", "👨\u200d👩", "👨 👩"},
      {"invalid utf-8 separates", "ab\xff" "cd", "ab cd"},
      {"nothing but punctuation", " ?!… ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(search_fold(c.text), c.folded) << c.name;
}

TEST(SearchText, WordsKeepWhereTheyAreInTheOriginal) {
  const std::string text = "  أَهلاً, World";
  auto words = search_words(text);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(text.substr(words[0].begin, words[0].end - words[0].begin), "أَهلاً");
  EXPECT_EQ(words[0].folded, "اهلا");
  EXPECT_EQ(text.substr(words[1].begin, words[1].end - words[1].begin), "World");
}

TEST(SearchText, ArabicWordsAlsoStandBehindTheArticleAndAttachedLetters) {
  struct Forms {
    const char* word;
    std::vector<std::string> forms;
  };
  const Forms cases[] = {
      {"النخله", {"النخله", "نخله"}},
      {"بالنخله", {"بالنخله", "النخله", "نخله"}},
      {"وبالنخله", {"وبالنخله", "بالنخله", "النخله", "نخله"}},
      {"فالنخله", {"فالنخله", "النخله", "نخله"}},
      {"للنخله", {"للنخله", "لنخله", "نخله"}},
      {"كالنخله", {"كالنخله", "النخله", "نخله"}},
      {"ولد", {"ولد", "لد"}},
      {"بو", {"بو"}},  // never down to one letter
      {"palms", {"palms"}},
  };
  for (const auto& c : cases) EXPECT_EQ(search_forms(c.word), c.forms) << c.word;
  EXPECT_EQ(search_index_text("بالنخلة palm"), "بالنخله النخله نخله palm");
  EXPECT_EQ(search_index_text("a b a a A a a b"), "a b a a a b");  // a word at most four times
}

TEST(SearchSnippet, MarksTheMatchedWordsOfTheOriginalText) {
  auto terms = search_query_terms("نخلة PALM");
  ASSERT_EQ(terms, (std::vector<std::string>{"نخله", "palm"}));
  // 🌴 takes two UTF-16 units: the marks after it count them.
  auto s = make_snippet("🌴 Palms\n\nstand by بالنَّخلة.", terms);
  EXPECT_EQ(s.text, "🌴 Palms stand by بالنَّخلة.");
  ASSERT_EQ(s.marks.size(), 2u);
  EXPECT_EQ(s.marks[0], (std::pair<std::size_t, std::size_t>{3, 8}));
  EXPECT_EQ(s.marks[1], (std::pair<std::size_t, std::size_t>{18, 27}));
}

TEST(SearchSnippet, CutsALongTextAroundTheBestMatch) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "filler ";
  text += "alpha ";
  for (int i = 0; i < 20; ++i) text += "filler ";
  text += "alpha beta ";
  for (int i = 0; i < 60; ++i) text += "filler ";
  auto s = make_snippet(text, search_query_terms("beta alpha"));
  // The part where both terms match, cut at words, with an ellipsis at each end.
  EXPECT_TRUE(s.text.starts_with("\u2026filler ")) << s.text;
  EXPECT_TRUE(s.text.ends_with("filler\u2026")) << s.text;
  EXPECT_LE(s.text.size() - 4, 160u);  // ASCII but for the two ellipses (3 bytes, 1 unit each)
  ASSERT_EQ(s.marks.size(), 2u);
  EXPECT_EQ(s.text.substr(s.marks[0].first + 2, 5), "alpha");  // +2: the ellipsis' extra bytes
  EXPECT_EQ(s.text.substr(s.marks[1].first + 2, 4), "beta");
}

TEST(SearchSnippet, ATextWithoutTheTermsShowsItsStart) {
  auto s = make_snippet("short title", search_query_terms("missing"));
  EXPECT_EQ(s.text, "short title");
  EXPECT_TRUE(s.marks.empty());
}

}  // namespace
}  // namespace nakhlora
