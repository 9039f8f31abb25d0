/*
 * Runs each piece as a GTask whose data, a Job, carries the callbacks to the worker and the
 * outcome back. Only the owner's thread changes the count of unfinished pieces, and draining turns
 * the owner's main context until that count is zero.
 */
#include "platform/glib/workers.hpp"

#include "platform/glib/contained.hpp"

namespace nakhlora {

struct WorkerGroup::Job {
  WorkerGroup* group;
  std::function<void(GCancellable*)> work;
  std::function<void(Outcome)> done;
  Outcome outcome = Outcome::cancelled;
};

WorkerGroup::WorkerGroup() : context_(g_main_context_ref_thread_default()), cancellable_(g_cancellable_new()) {}

WorkerGroup::~WorkerGroup() {
  drain();
  g_object_unref(cancellable_);
  g_main_context_unref(context_);
}

void WorkerGroup::run(std::function<void(GCancellable*)> work, std::function<void(Outcome)> done) {
  auto* job = new Job{this, std::move(work), std::move(done)};
  GTask* task = g_task_new(
      nullptr, cancellable_,
      [](GObject*, GAsyncResult* result, gpointer) {
        auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
        // Counted down before `done` runs, so that a `done` which drains the group does not wait
        // for itself.
        --job->group->running_;
        contained("finishing background work", [job] { job->done(job->outcome); });
      },
      nullptr);
  g_task_set_task_data(task, job, [](gpointer data) { delete static_cast<Job*>(data); });
  ++running_;
  g_task_run_in_thread(task, [](GTask* task, gpointer, gpointer data, GCancellable* cancellable) {
    auto* job = static_cast<Job*>(data);
    if (!g_cancellable_is_cancelled(cancellable)) {
      job->outcome = contained("background work", [job, cancellable] { job->work(cancellable); }) ? Outcome::done
                                                                                                  : Outcome::failed;
    }
    // Reached whether the work ran, threw or was skipped, since this queues the callback that
    // lowers the count; the real outcome travels in the job.
    g_task_return_boolean(task, TRUE);
  });
  g_object_unref(task);
}

void WorkerGroup::drain() {
  g_cancellable_cancel(cancellable_);
  while (running_ > 0) g_main_context_iteration(context_, TRUE);
}

}  // namespace nakhlora
