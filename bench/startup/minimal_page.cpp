// The yardstick of the start-up benchmark: one GTK window with a WebKitGTK
// view that loads a tiny page from a custom scheme, nothing else.
#include <cstdio>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static void on_request(WebKitURISchemeRequest* request, gpointer) {
    static const char page[] = "<!doctype html><html><head><meta charset=\"utf-8\"><title>minimal</title></head>"
                               "<body><div id=\"root\">minimal</div></body></html>";
    // The stream reads the static array in place, and the null destroy function means nothing
    // tries to free it. The length leaves out the terminating NUL.
    GInputStream* stream = g_memory_input_stream_new_from_data(page, sizeof page - 1, nullptr);
    webkit_uri_scheme_request_finish(request, stream, sizeof page - 1, "text/html");
    // Drops only this function's reference; the request keeps its own for as long as it is
    // reading.
    g_object_unref(stream);
}

static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    // The signal fires for several stages of one load, and only the last is reported. The stamp is
    // in microseconds on the monotonic clock, so it can be compared with a start time taken from
    // that clock.
    if (event != WEBKIT_LOAD_FINISHED) return;
    std::fprintf(stderr, "kalvo-load-finished %lld\n", static_cast<long long>(g_get_monotonic_time()));
    std::fflush(stderr);
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(context, "minimal", on_request, nullptr, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    GtkWidget* view = webkit_web_view_new_with_context(context);
    // Connected before the load is started, so the finished event cannot be missed.
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "minimal://localhost/index.html");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
