// Work on GLib's worker threads whose end its owner can wait for. Each piece reports back on the
// owner's thread, and drain() returns only once nothing is left running, so that nothing the
// work uses goes away under it when the program ends.
#pragma once

#include <gio/gio.h>

#include <cstddef>
#include <functional>

namespace nakhlora {

class WorkerGroup {
 public:
  enum class Outcome {
    done,       // the work ran and returned
    cancelled,  // the group was cancelled before the work started; it did not run
    failed,     // the work threw
  };

  // Results go to the main context that is the thread default where the group is made.
  WorkerGroup();
  // Drains first.
  ~WorkerGroup();
  WorkerGroup(const WorkerGroup&) = delete;
  WorkerGroup& operator=(const WorkerGroup&) = delete;

  // Runs `work` on a worker thread, then `done` back on the owner's thread with how it went.
  // `work` gets the group's cancellable, to stop early where it can. Exceptions from either
  // are logged and go no further. Call on the owner's thread.
  void run(std::function<void(GCancellable*)> work, std::function<void(Outcome)> done);

  // Cancels what runs or waits to run and dispatches the owner's main context until every
  // `work` and `done` has returned. Work handed over afterwards is cancelled at once.
  void drain();

  // Pieces whose `done` has not run yet.
  std::size_t running() const { return running_; }

 private:
  struct Job;

  GMainContext* context_;
  GCancellable* cancellable_;
  std::size_t running_ = 0;  // only touched on the owner's thread
};

}  // namespace nakhlora
