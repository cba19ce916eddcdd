#include "host/linux/single_instance_gio.hpp"

#include <cstdio>

#include <gio/gio.h>

#include "host/platform.hpp"

namespace kalvo::host {
namespace {

// Kept for the whole run: it holds the name on the bus.
GApplication* g_primary = nullptr;
std::function<void()> g_on_second_start;

// Another start of the program asked this copy to come forward.
void on_activate(GApplication*, gpointer) {
    if (g_on_second_start) g_on_second_start();
}

}  // namespace

bool claim_single_instance(const std::string& app_id, std::function<void()> on_second_start) {
    if (!g_application_id_is_valid(app_id.c_str())) return true;
    GApplication* app = g_application_new(app_id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
    g_autoptr(GError) error = nullptr;
    // Registering takes the name, or finds the copy that holds it.
    if (!g_application_register(app, nullptr, &error)) {
        // Without a session bus nobody can be asked; this copy runs alone.
        std::fprintf(stderr, "kalvo: cannot tell whether the program already runs: %s\n",
                     error != nullptr ? error->message : "no session bus");
        std::fflush(stderr);
        g_object_unref(app);
        return true;
    }
    if (g_application_get_is_remote(app)) {
        g_application_activate(app);
        // The request is only queued: it must be on the bus before this run ends.
        if (GDBusConnection* bus = g_application_get_dbus_connection(app)) g_dbus_connection_flush_sync(bus, nullptr, nullptr);
        std::fprintf(stderr, "kalvo: the program already runs; its window is brought to the front\n");
        std::fflush(stderr);
        g_object_unref(app);
        return false;
    }
    g_on_second_start = std::move(on_second_start);
    g_signal_connect(app, "activate", G_CALLBACK(on_activate), nullptr);
    g_primary = app;
    return true;
}

void release_single_instance() {
    if (g_primary == nullptr) return;
    GDBusConnection* bus = g_application_get_dbus_connection(g_primary);
    const char* id = g_application_get_application_id(g_primary);
    if (bus == nullptr || id == nullptr) return;
    // Synchronous: the name is free on the bus once the answer is here.
    g_autoptr(GVariant) answer = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
        g_variant_new("(s)", id), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
}

}  // namespace kalvo::host
