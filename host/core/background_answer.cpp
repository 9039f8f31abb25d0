/*
 * Runs a protocol request on a GLib worker thread and hands the response to a callback in the
 * caller's main context. One heap-allocated Job carries the request in and the response out, and
 * the GTask owns it.
 */
#include "core/background_answer.hpp"

#include <gio/gio.h>

#include <memory>

namespace nakhlora {

namespace {

struct Job {
  const AppProtocol& protocol;
  std::string uri;
  std::string requester_origin;
  std::function<void(Response)> done;
  Response response;
};

void answer_on_worker(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<Job*>(data);
  // Needs no lock: finish reads the response only after the task has returned.
  job->response = job->protocol.answer({job->uri, job->requester_origin});
  g_task_return_boolean(task, TRUE);
}

void finish(GObject*, GAsyncResult* result, gpointer) {
  auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
  job->done(std::move(job->response));
}

}  // namespace

void answer_in_background(const AppProtocol& protocol, std::string uri, std::string requester_origin,
                          std::function<void(Response)> done) {
  auto* job = new Job{protocol, std::move(uri), std::move(requester_origin), std::move(done), {}};
  GTask* task = g_task_new(nullptr, nullptr, finish, nullptr);
  g_task_set_task_data(task, job, [](gpointer p) { delete static_cast<Job*>(p); });
  g_task_run_in_thread(task, answer_on_worker);
  // The running task holds its own reference, so the Job lives until finish is over.
  g_object_unref(task);
}

GBytes* take_bytes(Blob&& body) {
  // Read the size first, because release() sets it to zero.
  const std::size_t size = body.size();
  return g_bytes_new_with_free_func(body.release(), size, [](gpointer data) { delete[] static_cast<std::uint8_t*>(data); },
                                    nullptr);
}

}  // namespace nakhlora
