/*
 * Fills in the content security policy around the two web-font origins and leaves the rest of the
 * configuration at the defaults its types declare.
 */
#include "core/config.hpp"

namespace nakhlora {

AppConfig make_config(std::string_view font_style_origin, std::string_view font_file_origin) {
  AppConfig config;
  // Each origin is inserted verbatim, so it has to be a valid source expression; a semicolon
  // inside it would begin another directive.
  config.csp = "default-src 'self'; "
               "script-src 'self' 'unsafe-inline' 'unsafe-eval'; "
               "style-src 'self' 'unsafe-inline' " + std::string(font_style_origin) + "; "
               "font-src 'self' " + std::string(font_file_origin) + "; "
               "img-src 'self' data: blob: asset: https:; "
               "connect-src 'self' https: wss:";
  return config;
}

AppConfig make_config() { return make_config(NAKHLORA_FONT_STYLE_ORIGIN, NAKHLORA_FONT_FILE_ORIGIN); }

}  // namespace nakhlora
