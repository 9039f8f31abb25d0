// Completing the pages' content security policy with the bundle's script hashes.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/bundle.hpp"

namespace nakhlora {

// Adds each hash to script-src or style-src by its kind. A directive that receives a hash is
// created when absent and gains 'self' when it lacks it. Directives keep their order, created
// ones go last; the result is rendered as "name src src; name src".
std::string complete_policy(std::string_view policy, std::span<const std::span<const HashSource>> hash_lists);

}  // namespace nakhlora
