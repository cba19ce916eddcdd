/* A stand-in desktop notification server for end-to-end runs: owns
 * org.freedesktop.Notifications on the session bus it is given and appends
 * "summary<TAB>body" of every Notify call to the file named by argv[1]. */
#include <gio/gio.h>
#include <stdio.h>

/* GDBus checks incoming calls against this description before on_call runs, so argument positions
   used there depend on the order here: in Notify, counted from 0, summary is 3 and body is 4. */
static const char *introspection =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "</interface></node>";

static const char *log_path;
static guint32 next_id = 1;

static void on_call(GDBusConnection *c, const gchar *sender, const gchar *path, const gchar *iface,
                    const gchar *method, GVariant *params, GDBusMethodInvocation *inv, gpointer data) {
  (void)c; (void)sender; (void)path; (void)iface; (void)data;
  if (g_strcmp0(method, "Notify") == 0) {
    const gchar *summary = NULL, *body = NULL;
    /* The & form borrows the text from params, so nothing is freed, and the pointers must be used
       before the reply gives up the invocation. */
    g_variant_get_child(params, 3, "&s", &summary);
    g_variant_get_child(params, 4, "&s", &body);
    /* Opened and closed for each call, and before the reply is sent, so a caller that has its
       answer can already find the line in the file. */
    FILE *f = fopen(log_path, "a");
    if (f) { fprintf(f, "%s\t%s\n", summary, body); fclose(f); }
    g_dbus_method_invocation_return_value(inv, g_variant_new("(u)", next_id++));
  } else if (g_strcmp0(method, "GetCapabilities") == 0) {
    const gchar *caps[] = {"body", NULL};
    g_dbus_method_invocation_return_value(inv, g_variant_new("(^as)", caps));
  } else if (g_strcmp0(method, "GetServerInformation") == 0) {
    g_dbus_method_invocation_return_value(inv, g_variant_new("(ssss)", "road", "kalvo", "1", "1.2"));
  } else {
    /* CloseNotification ends up here; it returns no values, so the reply is empty. */
    g_dbus_method_invocation_return_value(inv, NULL);
  }
}

/* Runs once the bus is connected but before the name is requested, so the object already answers
   when the name becomes visible. */
static void on_bus(GDBusConnection *c, const gchar *name, gpointer data) {
  (void)name;
  static const GDBusInterfaceVTable vtable = {on_call, NULL, NULL, {0}};
  g_dbus_connection_register_object(c, "/org/freedesktop/Notifications", data, &vtable, NULL, NULL, NULL);
}

/* Creates the log even if no notification ever comes, which gives a run something to wait for
   before it starts sending. */
static void on_name(GDBusConnection *c, const gchar *name, gpointer data) {
  (void)c; (void)name; (void)data;
  FILE *f = fopen(log_path, "a");
  if (f) fclose(f); /* the file's presence says the name is owned */
}

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  log_path = argv[1];
  GDBusNodeInfo *info = g_dbus_node_info_new_for_xml(introspection, NULL);
  /* The interface description travels as user data and arrives in on_bus as `data`. The flag asks
     to take the name over from a present owner, which works only if that owner allows it. */
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_REPLACE,
                 on_bus, on_name, NULL, info->interfaces[0], NULL);
  /* Nothing quits this loop, so the process serves until it is stopped from outside. */
  g_main_loop_run(g_main_loop_new(NULL, FALSE));
  return 0;
}
