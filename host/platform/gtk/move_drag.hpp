// A system move of the frameless window, started from a press on the web view. The page asks
// for the move on the press itself; the window manager is handed it only once the pointer has
// travelled past the drag threshold with the button still held, as GTK's own title bars do. A
// press that is let go without moving starts nothing, so the second press of a double press
// always reaches the page, however quickly the first one was let go.
#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "core/host_services.hpp"

namespace nakhlora::gtk {

class MoveDrag {
 public:
  // Watches the presses, moves and releases that reach `view`; moves `window`. Keeps a
  // reference to both.
  MoveDrag(GtkWindow* window, GtkWidget* view);
  ~MoveDrag();
  MoveDrag(const MoveDrag&) = delete;
  MoveDrag& operator=(const MoveDrag&) = delete;

  // Lets the latest press move the window once the pointer leaves the drag threshold. Refused
  // when no press was seen or its button is no longer held.
  HostError arm();

 private:
  struct Press {
    guint button = 0;
    double root_x = 0;
    double root_y = 0;
  };

  static gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer self) noexcept;
  static gboolean on_motion(GtkWidget*, GdkEventMotion* event, gpointer self) noexcept;
  static gboolean on_release(GtkWidget*, GdkEventButton* event, gpointer self) noexcept;

  GtkWindow* window_;
  GtkWidget* view_;
  std::optional<Press> last_press_;
  bool armed_ = false;
  gulong handlers_[3] = {};
};

}  // namespace nakhlora::gtk
