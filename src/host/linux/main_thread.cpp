// Moving work onto the GTK main loop, and ending it.
#include <atomic>
#include <functional>

#include <gtk/gtk.h>

#include "host/service.hpp"

namespace kalvo::host {

namespace {

std::atomic<int> g_exit_code{0};

gboolean run_task(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void drop_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void run_on_main_thread(std::function<void()> task) {
    // Runs at once when already on the main thread, else queued to it.
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)),
                               drop_task);
}

void quit_program(int code) {
    g_exit_code = code;
    run_on_main_thread([] { gtk_main_quit(); });
}

int requested_exit_code() { return g_exit_code; }

}  // namespace kalvo::host
