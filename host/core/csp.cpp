/*
 * Takes a policy apart into directives, adds the hashes and joins it all up again. The pieces in
 * between are views into the policy text, the hash values and string literals, so these have to
 * stay alive until the result is rendered. Runs of blanks and empty directives vanish on the way.
 */
#include "core/csp.hpp"

#include <algorithm>
#include <vector>

namespace nakhlora {

namespace {

struct Directive {
  std::string_view name;
  std::vector<std::string_view> sources;
};

constexpr std::string_view blanks = " \t\n\r\f";

// "a;b;" gives "a" and "b", as a separator at the end adds no part, while "a;;b" gives an empty
// part in the middle, which parse() drops.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (!text.empty()) {
    std::size_t end = text.find(separator);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return parts;
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  for (;;) {
    std::size_t start = text.find_first_not_of(blanks);
    if (start == std::string_view::npos) return out;
    text.remove_prefix(start);
    std::size_t end = text.find_first_of(blanks);
    out.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return out;
    text.remove_prefix(end);
  }
}

std::vector<Directive> parse(std::string_view policy) {
  std::vector<Directive> directives;
  for (std::string_view part : split(policy, ';')) {
    auto tokens = words(part);
    if (tokens.empty()) continue;
    directives.push_back({tokens.front(), {tokens.begin() + 1, tokens.end()}});
  }
  return directives;
}

// Names are compared exactly, and when one occurs twice the first gets the hashes. The reference
// holds only until the next directive is appended, since that may move the vector's storage;
// complete_policy therefore looks it up again for each hash.
Directive& directive(std::vector<Directive>& directives, std::string_view name) {
  auto it = std::find_if(directives.begin(), directives.end(), [&](const Directive& d) { return d.name == name; });
  if (it != directives.end()) return *it;
  return directives.emplace_back(Directive{name, {}});
}

}  // namespace

std::string complete_policy(std::string_view policy, std::span<const std::span<const HashSource>> hash_lists) {
  std::vector<Directive> directives = parse(policy);
  for (auto list : hash_lists) {
    for (const HashSource& hash : list) {
      Directive& target = directive(directives, hash.kind == HashKind::script ? "script-src" : "style-src");
      if (std::find(target.sources.begin(), target.sources.end(), "'self'") == target.sources.end()) {
        // With a style hash H, "style-src 'unsafe-inline'" becomes "style-src 'self'
        // 'unsafe-inline' H".
        target.sources.insert(target.sources.begin(), "'self'");
      }
      target.sources.push_back(hash.value);
    }
  }
  std::string rendered;
  for (const Directive& d : directives) {
    if (!rendered.empty()) rendered += "; ";
    rendered += d.name;
    for (std::string_view source : d.sources) {
      rendered += ' ';
      rendered += source;
    }
  }
  return rendered;
}

}  // namespace nakhlora
