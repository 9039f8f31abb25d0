#include "platform/gtk/move_drag.hpp"

namespace nakhlora::gtk {

namespace {

GdkModifierType button_mask(guint button) {
  return static_cast<GdkModifierType>(button >= 1 && button <= 5 ? GDK_BUTTON1_MASK << (button - 1) : 0);
}

}  // namespace

MoveDrag::MoveDrag(GtkWindow* window, GtkWidget* view)
    : window_(GTK_WINDOW(g_object_ref(window))), view_(GTK_WIDGET(g_object_ref(view))) {
  // Each runs before the web view's own handler, which stops the signal.
  handlers_[0] = g_signal_connect(view_, "button-press-event", G_CALLBACK(on_press), this);
  handlers_[1] = g_signal_connect(view_, "motion-notify-event", G_CALLBACK(on_motion), this);
  handlers_[2] = g_signal_connect(view_, "button-release-event", G_CALLBACK(on_release), this);
}

MoveDrag::~MoveDrag() {
  // A destroyed web view has already dropped its handlers.
  for (gulong handler : handlers_) {
    if (g_signal_handler_is_connected(view_, handler)) g_signal_handler_disconnect(view_, handler);
  }
  g_object_unref(view_);
  g_object_unref(window_);
}

HostError MoveDrag::arm() {
  if (!last_press_) return "no mouse press to start a move from";
  // The press may be over by the time the page asks (a quick click).
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window_))));
  if (gdk == nullptr || pointer == nullptr) return "no pointer to move the window with";
  GdkModifierType buttons{};
  gdk_window_get_device_position(gdk, pointer, nullptr, nullptr, &buttons);
  if ((buttons & button_mask(last_press_->button)) == 0) return "the mouse button is no longer held down";
  armed_ = true;
  return std::nullopt;
}

gboolean MoveDrag::on_press(GtkWidget*, GdkEventButton* event, gpointer data) noexcept {
  auto* self = static_cast<MoveDrag*>(data);
  // A double press also brings a GDK_2BUTTON_PRESS after its second press; the plain press is
  // the one a move starts from.
  if (event->type == GDK_BUTTON_PRESS) {
    self->last_press_ = Press{event->button, event->x_root, event->y_root};
    self->armed_ = false;
  }
  return FALSE;
}

gboolean MoveDrag::on_motion(GtkWidget* widget, GdkEventMotion* event, gpointer data) noexcept {
  auto* self = static_cast<MoveDrag*>(data);
  if (!self->armed_ || !self->last_press_) return FALSE;
  const Press& press = *self->last_press_;
  if ((event->state & button_mask(press.button)) == 0) {
    self->armed_ = false;
    return FALSE;
  }
  if (!gtk_drag_check_threshold(widget, static_cast<gint>(press.root_x), static_cast<gint>(press.root_y),
                                static_cast<gint>(event->x_root), static_cast<gint>(event->y_root))) {
    return FALSE;
  }
  self->armed_ = false;
  // From the press's own place, so that the window keeps the pointer where it was grabbed.
  gtk_window_begin_move_drag(self->window_, static_cast<gint>(press.button), static_cast<gint>(press.root_x),
                             static_cast<gint>(press.root_y), event->time);
  return FALSE;
}

gboolean MoveDrag::on_release(GtkWidget*, GdkEventButton* event, gpointer data) noexcept {
  auto* self = static_cast<MoveDrag*>(data);
  if (self->last_press_ && event->button == self->last_press_->button) self->armed_ = false;
  return FALSE;
}

}  // namespace nakhlora::gtk
