// The compiled-in configuration: everything the user, the pages or the desktop can observe.
#pragma once

#include <string>
#include <string_view>

namespace nakhlora {

struct WindowConfig {
  std::string_view label = "main";
  std::string_view page = "index.html";  // on the app protocol
  std::string_view title = "Nakhlora AI";
  int width = 1280;   // logical pixels
  int height = 800;
  int min_width = 900;
  int min_height = 600;
  bool centered = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = false;  // the pages draw their own title bar
  bool shadow = true;
  bool visible = true;
  bool focus = true;
  bool zoom_hotkeys = false;
  bool file_drop = true;
  // What the window shows until the page paints: the pages' dark backdrop, their default
  // theme, so that a start never flashes white.
  std::string_view background = "#0b0f19";
};

struct AppConfig {
  std::string_view product_name = "Nakhlora AI";
  std::string_view version = "1.0.0";
  std::string_view identifier = "com.nakhlora.ai";
  WindowConfig main_window;
  // The pages' content security policy; the app protocol completes it with script hashes.
  std::string csp;
  // Link opener: pages may open addresses that match this pattern.
  std::string_view link_open_pattern = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";
};

// The web-font origins are build settings; the policy admits exactly them.
AppConfig make_config(std::string_view font_style_origin, std::string_view font_file_origin);
// The same with the origins this build was configured with.
AppConfig make_config();

}  // namespace nakhlora
