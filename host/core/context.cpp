/*
 * Joins the compiled-in configuration and the build's generated tables into one context.
 */
#include "core/context.hpp"

namespace nakhlora {

AppContext make_context(const GeneratedTables& tables) {
  AppConfig config = make_config();
  // Read before the next line moves config away; both are views of string literals, so they stay
  // valid.
  PackageInfo package{config.product_name, config.version};
  return AppContext{std::move(config), Bundle(tables.bundle), tables.window_icon, package};
}

}  // namespace nakhlora
