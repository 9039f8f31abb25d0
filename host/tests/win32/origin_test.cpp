// The Windows layer's reading of the caller's origin, which decides whether a page is local.
#include "platform/win32/origin.hpp"

#include <gtest/gtest.h>

#include <string>

namespace nakhlora::win32 {
namespace {

// Runs origin_of over a table of addresses and compares each result with the exact origin
// expected. Scheme and host come back in lower case, a port is kept, and path, query and fragment
// are dropped, so an app address placed in one of those does not count. A blob address yields the
// origin inside it.
TEST(Win32Origin, OnlyTheAppOriginItselfIsTheAppOrigin) {
  struct Case {
    std::string address;
    // Empty where the address yields no origin, as for about:blank.
    std::string origin;
  } cases[] = {
      {"http://nakhlora.localhost/index.html", "http://nakhlora.localhost"},
      {"http://nakhlora.localhost", "http://nakhlora.localhost"},
      {"HTTP://Nakhlora.LocalHost/auth?x#y", "http://nakhlora.localhost"},
      {"blob:http://nakhlora.localhost/5a1c", "http://nakhlora.localhost"},
      {"https://nakhlora.localhost/", "https://nakhlora.localhost"},
      {"http://nakhlora.localhost:8080/", "http://nakhlora.localhost:8080"},
      {"http://nakhlora.localhost.example.com/", "http://nakhlora.localhost.example.com"},
      {"http://example.com/#http://nakhlora.localhost", "http://example.com"},
      {"http://evil.example/?http://nakhlora.localhost/", "http://evil.example"},
      {"about:blank", ""},
      {"data:text/html,hi", ""},
      {"", ""},
      {"not an address", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(origin_of(c.address), c.origin) << c.address;
  // Ties the literals above to the app_origin constant.
  EXPECT_EQ(origin_of("http://nakhlora.localhost/"), std::string(app_origin));
}

}  // namespace
}  // namespace nakhlora::win32
