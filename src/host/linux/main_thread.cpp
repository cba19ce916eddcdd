// Moving work onto the GTK main loop, now or at intervals, and ending it.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>

#include <gtk/gtk.h>

#include "host/linux/host_window.hpp"

namespace kalvo::host {

namespace {

std::atomic<int> g_exit_code{0};

// A task that fails has nobody to tell but the log: nothing may cross back
// into the main loop.
void run_guarded(gpointer data) {
    try {
        (*static_cast<std::function<void()>*>(data))();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kalvo: a main-thread task failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "kalvo: a main-thread task failed\n");
    }
}

gboolean run_task(gpointer data) {
    run_guarded(data);
    return G_SOURCE_REMOVE;
}

gboolean run_repeated_task(gpointer data) {
    run_guarded(data);
    return G_SOURCE_CONTINUE;
}

void drop_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void run_on_main_thread(std::function<void()> task) {
    // Runs at once when already on the main thread, else queued to it.
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)),
                               drop_task);
}

void run_every(std::chrono::seconds period, std::function<void()> task) {
    g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, static_cast<guint>(period.count()), run_repeated_task,
                               new std::function<void()>(std::move(task)), drop_task);
}

void quit_program(int code) {
    g_exit_code = code;
    run_on_main_thread([] { gtk_main_quit(); });
}

int requested_exit_code() { return g_exit_code; }

}  // namespace kalvo::host
