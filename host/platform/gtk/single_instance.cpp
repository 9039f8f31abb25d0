#include "platform/gtk/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/files.hpp"

namespace nakhlora::gtk {

namespace {

void on_app_activate(GApplication*, gpointer data) noexcept {
  auto* activate = static_cast<std::function<void()>*>(data);
  if (*activate) (*activate)();
}

}  // namespace

SingleInstance::SingleInstance(const std::string& application_id, const std::string& data_folder)
    : activate_(std::make_unique<std::function<void()>>()) {
  app_ = g_application_new(application_id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  g_signal_connect(app_, "activate", G_CALLBACK(on_app_activate), activate_.get());
  GError* error = nullptr;
  const bool registered = g_application_register(app_, nullptr, &error) != FALSE;
  g_clear_error(&error);
  if (registered && g_application_get_is_remote(app_)) {
    // Another start holds the id: it raises its window, and this one has nothing to do.
    g_application_activate(app_);
    GDBusConnection* bus = g_application_get_dbus_connection(app_);
    if (bus != nullptr) g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    role_ = Role::second;
    return;
  }
  // A lock held for as long as the program runs guards the history file where the bus cannot:
  // with no bus at all, or two starts on different buses (two sessions of one user). Every start
  // takes it, whether or not it is on a bus and whether or not the history was made yet: a
  // first start that took none would share the file with a later one. It is taken on the folder
  // that holds the data folder (the user's data folder, there in any desktop session), so that
  // a run that never connects a model makes nothing; where that is missing, both are made.
  const std::string locked = data_folder.substr(0, data_folder.find_last_of('/'));
  const bool there = g_file_test(locked.c_str(), G_FILE_TEST_IS_DIR) != FALSE;
  if (!there && make_folders(data_folder, 0700) != 0) return;  // the history finds it unavailable
  lock_ = ::open(locked.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock_ < 0) return;
  if (::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
    const int why = errno;  // before the text is made, which may allocate
    role_ = Role::second;
    note_ = "another instance is running with the data folder " + data_folder + " (" +
            (why == EWOULDBLOCK ? "it holds " + locked : std::string(std::strerror(why))) + ")";
  }
}

SingleInstance::~SingleInstance() {
  if (lock_ >= 0) ::close(lock_);
  if (app_ != nullptr) g_object_unref(app_);
}

void SingleInstance::on_activate(std::function<void()> activate) { *activate_ = std::move(activate); }

}  // namespace nakhlora::gtk
