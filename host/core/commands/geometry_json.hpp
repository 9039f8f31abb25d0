// Window-system geometry as the pages receive it.
#pragma once

#include <nlohmann/json.hpp>

#include "core/host_services.hpp"

namespace nakhlora::commands {

inline nlohmann::json to_json(PhysicalSize s) { return {{"width", s.width}, {"height", s.height}}; }
inline nlohmann::json to_json(PhysicalPosition p) { return {{"x", p.x}, {"y", p.y}}; }

}  // namespace nakhlora::commands
