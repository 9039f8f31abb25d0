# The limits table, web/lib/limits.json, as core/limits.hpp: one constant of namespace
# nakhlora::limits per member, its name in snake case (messageBytes -> message_bytes). The pages
# import the same file, so that both sides hold to the same numbers.
function(nakhlora_generate_limits source out_dir)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
  file(READ "${source}" table)
  string(JSON count LENGTH "${table}")
  set(lines "")
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON name MEMBER "${table}" ${i})
    string(JSON value GET "${table}" "${name}")
    if(NOT value MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${source}: ${name} is not a whole number of bytes or characters")
    endif()
    string(REGEX REPLACE "([A-Z])" "_\\1" snake "${name}")
    string(TOLOWER "${snake}" snake)
    string(APPEND lines "inline constexpr std::size_t ${snake} = ${value};\n")
  endforeach()
  file(CONFIGURE OUTPUT "${out_dir}/core/limits.hpp" CONTENT
"// Generated from web/lib/limits.json by host/cmake/limits.cmake: change the numbers there.
#pragma once

#include <cstddef>

namespace nakhlora::limits {

${lines}
}  // namespace nakhlora::limits
")
endfunction()
