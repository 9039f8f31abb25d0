// path.*: path arithmetic for pages (path_arithmetic.hpp). The system's path_default folders
// (path.resolveDirectory) are allowed but not told to pages.
#include "core/commands/command.hpp"
#include "core/commands/path_arithmetic.hpp"

namespace nakhlora::commands {

namespace {

using nlohmann::json;

constexpr std::string_view path_default = "path:default";

// A command whose one argument is the string `path`.
Handler of_path(json (*function)(const std::string&)) {
  return [function](Context&, Call& call) {
    if (auto path = call.need_string("path")) call.resolve(function(*path));
  };
}

// A command whose argument `paths` is an array of strings.
Handler of_paths(std::string (*function)(const std::vector<std::string>&)) {
  return [function](Context&, Call& call) {
    const json* list = call.need("paths", ArgType::array);
    if (!list) return;
    std::vector<std::string> paths;
    for (const auto& item : *list) {
      if (!item.is_string()) return call.reject_arg("paths", "expected an array of strings");
      paths.push_back(item.get<std::string>());
    }
    call.resolve(function(paths));
  };
}

void path_basename(Context&, Call& call) {
  auto path = call.need_string("path");
  if (!path) return;
  std::optional<std::string> ext;
  if (!call.optional_string("ext", ext)) return;
  call.resolve(basename(*path, ext.value_or("")));
}

}  // namespace

CommandGroup path_commands() {
  return {"path",
          {
              {"path.basename", {path_default}, path_basename},
              {"path.dirname", {path_default}, of_path([](const std::string& p) { return json(dirname(p)); })},
              {"path.extname", {path_default}, of_path([](const std::string& p) { return json(extname(p)); })},
              {"path.normalize", {path_default}, of_path([](const std::string& p) { return json(normalize(p)); })},
              {"path.isAbsolute", {path_default}, of_path([](const std::string& p) { return json(is_absolute(p)); })},
              {"path.join", {path_default}, of_paths(join)},
              {"path.resolve", {path_default}, of_paths(resolve)},
              {"path.resolveDirectory", {path_default}, nullptr},
          }};
}

}  // namespace nakhlora::commands
