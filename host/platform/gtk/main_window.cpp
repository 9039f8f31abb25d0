/*
 * Turns the window configuration into a GTK top-level window and returns it without showing it.
 * Size limits, decorations and focus are set first, then the icon and background, and the content
 * goes in last. When GTK makes no window, the function returns before it touches the content; an
 * unusable icon just leaves the window without one.
 */
#include "platform/gtk/main_window.hpp"

#include <string>

namespace nakhlora::gtk {

namespace {

GdkPixbuf* icon_pixbuf(std::span<const std::uint8_t> rgba, int size) {
  // GdkPixbuf will read size rows of size * 4 bytes, so a shorter buffer would be read past its
  // end: a size of 32 needs 4096 bytes. The cast keeps the product from being computed as int.
  if (rgba.size() != static_cast<std::size_t>(size) * size * 4) return nullptr;
  // The pixels are compiled in and outlive the window: no copy, no destroy function.
  return gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, size, size, size * 4, nullptr, nullptr);
}

// The window's own background, which shows before the web view first draws.
void paint_background(GtkWidget* window, std::string_view colour) {
  GtkCssProvider* css = gtk_css_provider_new();
  const std::string rule = "window { background-color: " + std::string(colour) + "; }";
  gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
  // A provider added to one style context styles that widget alone, not its children.
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

}  // namespace

GtkWindow* create_main_window(const WindowConfig& config, std::span<const std::uint8_t> icon_rgba, int icon_size,
                              GtkWidget* content) {
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (widget == nullptr) return nullptr;
  GtkWindow* window = GTK_WINDOW(widget);
  // These temporary strings supply the terminating NUL and live until each call ends; GTK copies
  // the text.
  gtk_widget_set_name(widget, std::string(config.label).c_str());
  gtk_window_set_role(window, std::string(config.label).c_str());
  gtk_window_set_title(window, std::string(config.title).c_str());
  gtk_window_set_default_size(window, config.width, config.height);
  GdkGeometry limits{};
  limits.min_width = config.min_width;
  limits.min_height = config.min_height;
  gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_decorated(window, config.decorations);
  gtk_window_set_deletable(window, config.closable);
  gtk_window_set_accept_focus(window, config.focus);
  gtk_window_set_focus_on_map(window, config.focus);
  if (config.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  if (GdkPixbuf* icon = icon_pixbuf(icon_rgba, icon_size)) {
    gtk_window_set_icon(window, icon);
    // The window holds its own reference by now.
    g_object_unref(icon);
  }
  paint_background(widget, config.background);
  gtk_container_add(GTK_CONTAINER(window), content);
  return window;
}

}  // namespace nakhlora::gtk
