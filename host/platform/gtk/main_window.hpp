// The main window as the configuration describes it, holding the web view.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <span>

#include "core/config.hpp"

namespace nakhlora::gtk {

// Creates the window (not yet shown) around `content`. Nothing when GTK cannot make one.
GtkWindow* create_main_window(const WindowConfig& config, std::span<const std::uint8_t> icon_rgba, int icon_size,
                              GtkWidget* content);

}  // namespace nakhlora::gtk
