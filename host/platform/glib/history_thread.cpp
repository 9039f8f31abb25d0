/*
 * Hands the history queue two callables bound to the constructing thread's default main context,
 * one that posts an answer there and one that blocks for an iteration of it, both holding a bare
 * pointer that MainLoop's reference keeps valid.
 */
#include "platform/history_thread.hpp"

#include <glib.h>

namespace nakhlora {

struct HistoryThread::MainLoop {
  GMainContext* context = g_main_context_ref_thread_default();
  ~MainLoop() { g_main_context_unref(context); }
};

HistoryThread::HistoryThread(std::string folder, std::string downloads) : main_loop_(std::make_unique<MainLoop>()) {
  GMainContext* context = main_loop_->context;
  queue_ = std::make_unique<HistoryQueue>(
      std::move(folder), std::move(downloads),
      [context](std::function<void()> answer) {
        GSource* source = g_idle_source_new();
        // Idle sources start at a lower priority, which would leave answers waiting while other
        // sources stay busy.
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        g_source_set_callback(
            source,
            [](gpointer data) {
              (*static_cast<std::function<void()>*>(data))();
              return G_SOURCE_REMOVE;
            },
            new std::function<void()>(std::move(answer)),
            [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
        g_source_attach(source, context);
        g_source_unref(source);
      },
      [context] { g_main_context_iteration(context, TRUE); });
}

HistoryThread::~HistoryThread() { queue_.reset(); }  // drains, answering on the context

}  // namespace nakhlora
