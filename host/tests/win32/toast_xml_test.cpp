// The toast's XML from the page's title and body: page text never becomes markup.
#include "platform/win32/toast_xml.hpp"

#include <gtest/gtest.h>

#include <string>

namespace nakhlora::win32 {
namespace {

using namespace std::string_literals;

// Compares toast_xml's whole output with expected XML, where the helper adds the fixed wrapper and
// each table row supplies just the text elements. Markup characters must come back escaped, and an
// ampersand is escaped even when the text already looks like an entity.
std::string toast(const std::string& lines) {
  return "<toast><visual><binding template=\"ToastGeneric\">" + lines + "</binding></visual></toast>";
}

TEST(ToastXml, TitleAndBodyAreTextOnly) {
  struct Case {
    std::string title;
    // An absent body and an empty one both give no second text element.
    std::optional<std::string> body;
    std::string lines;
  } cases[] = {
      {"Done", "Your answer is ready", "<text>Done</text><text>Your answer is ready</text>"},
      {"Done", std::nullopt, "<text>Done</text>"},
      {"Done", "", "<text>Done</text>"},
      {"a < b & c > d", "</text></binding><binding template=\"x\">",
       "<text>a &lt; b &amp; c &gt; d</text><text>&lt;/text&gt;&lt;/binding&gt;&lt;binding template=&quot;x&quot;&gt;</text>"},
      {"it's \"quoted\"", "&amp; stays as typed", "<text>it&apos;s &quot;quoted&quot;</text><text>&amp;amp; stays as typed</text>"},
      {"اكتمل الرد", "نخلة <ذكاء>", "<text>اكتمل الرد</text><text>نخلة &lt;ذكاء&gt;</text>"},
      {"line\none\ttab", "bell\a nul\0 gone"s, "<text>line\none\ttab</text><text>bell nul gone</text>"},
      {"bad \xff byte", std::nullopt, "<text>bad \xef\xbf\xbd byte</text>"},
  };
  // The s suffix on the bell row keeps the text after its null byte; both control characters
  // vanish, while newline and tab stay.
  for (const Case& c : cases) EXPECT_EQ(toast_xml(c.title, c.body), toast(c.lines)) << c.title;
}

}  // namespace
}  // namespace nakhlora::win32
