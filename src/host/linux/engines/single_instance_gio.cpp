#include "host/linux/engines/single_instance_gio.hpp"

#include <cstdio>

#include <gio/gio.h>

#include "host/platform.hpp"

namespace kalvo::host {
namespace {

constexpr guint32 kDoNotQueue = 4;     // DBUS_NAME_FLAG_DO_NOT_QUEUE
constexpr guint32 kPrimaryOwner = 1;   // DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER
constexpr guint32 kAlreadyOwner = 4;   // DBUS_REQUEST_NAME_REPLY_ALREADY_OWNER

constexpr const char* kInterface = "org.freedesktop.Application";
constexpr const char* kIntrospection =
    "<node><interface name='org.freedesktop.Application'>"
    "<method name='Activate'><arg type='a{sv}' name='platform_data' direction='in'/></method>"
    "</interface></node>";

// Kept for the whole run by the copy that holds the name.
GDBusConnection* g_bus = nullptr;
std::string g_name;
std::function<void()> g_on_second_start;

void log_line(const std::string& text) {
    std::fprintf(stderr, "kalvo: %s\n", text.c_str());
    std::fflush(stderr);
}

// "om.velmora.morvane" -> "/om/velmora/morvane", as the desktop's own
// application activation names the object.
std::string object_path_of(const std::string& app_id) {
    std::string path = "/" + app_id;
    for (char& c : path) {
        if (c == '.') c = '/';
        else if (c == '-') c = '_';
    }
    return path;
}

void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                    GDBusMethodInvocation* invocation, gpointer) {
    if (g_strcmp0(method, "Activate") != 0) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
        return;
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (g_on_second_start) g_on_second_start();
}

const GDBusInterfaceVTable kVTable = {on_method_call, nullptr, nullptr, {nullptr}};

// Asks the copy that holds the name to come forward. Sent without waiting
// for an answer: that copy's main thread may be busy (a print runs there)
// for longer than this start should last.
void ask_running_copy(GDBusConnection* bus, const std::string& name, const std::string& path) {
    g_autoptr(GDBusMessage) message = g_dbus_message_new_method_call(name.c_str(), path.c_str(), kInterface, "Activate");
    g_dbus_message_set_body(message, g_variant_new("(@a{sv})", g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)));
    g_dbus_message_set_flags(message, G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
    g_autoptr(GError) error = nullptr;
    if (!g_dbus_connection_send_message(bus, message, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, &error)) {
        log_line(std::string("cannot reach the running copy: ") + error->message);
        return;
    }
    // The message is only queued: it must be on the bus before this run ends.
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
}

}  // namespace

bool claim_single_instance(const std::string& app_id, std::function<void()> on_second_start) {
    g_autoptr(GError) error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        // Nobody can be asked; this copy runs alone.
        log_line(std::string("cannot tell whether the program already runs: ") + error->message);
        return true;
    }
    const std::string path = object_path_of(app_id);
    // In place before the name is taken, so that no second start's request
    // arrives at an object that is not there yet.
    g_autoptr(GDBusNodeInfo) node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    const guint object = g_dbus_connection_register_object(bus, path.c_str(), node->interfaces[0], &kVTable, nullptr,
                                                           nullptr, nullptr);
    // Answered by the bus alone, never by the running copy.
    g_autoptr(GVariant) answer = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", app_id.c_str(), kDoNotQueue), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        &error);
    if (answer == nullptr) {
        log_line(std::string("cannot tell whether the program already runs: ") + error->message);
        return true;
    }
    guint32 reply = 0;
    g_variant_get(answer, "(u)", &reply);
    if (reply == kPrimaryOwner || reply == kAlreadyOwner) {
        g_bus = bus;
        g_name = app_id;
        g_on_second_start = std::move(on_second_start);
        return true;
    }
    if (object != 0) g_dbus_connection_unregister_object(bus, object);
    ask_running_copy(bus, app_id, path);
    log_line("the program already runs; its window is brought to the front");
    g_object_unref(bus);
    return false;
}

void release_single_instance() {
    if (g_bus == nullptr) return;
    // Synchronous: the name is free on the bus once the answer is here.
    g_autoptr(GVariant) answer = g_dbus_connection_call_sync(
        g_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
        g_variant_new("(s)", g_name.c_str()), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
}

}  // namespace kalvo::host
