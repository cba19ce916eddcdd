// Window "main": a GTK window holding the WebKitGTK view of the page.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <future>

#include <glib-unix.h>

#include "host/linux/gl_renderer_probe.hpp"
#include "host/linux/host_window.hpp"
#include "host/linux/rendering_choice.hpp"
#include "host/linux/engines/save_dialog_gtk.hpp"
#include "lib/platform/folders.hpp"
#include "lib/platform/process.hpp"

namespace kalvo::host {

namespace {

HostWindow g_window;
bool g_window_open = false;
gulong g_load_mark_handler = 0;  // disconnected once the mark is written

bool automation_requested() {
    const char* value = std::getenv("KALVO_WEBDRIVER");
    return value && std::strcmp(value, "1") == 0;
}

WebKitWebContext* make_web_context(const context::ApplicationContext& app) {
    // The page's storage stays between runs, in the application's folder.
    const std::string data_dir = platform::path_text(platform::application_folder());
    const std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + app.identifier;
    g_autoptr(WebKitWebsiteDataManager) data = webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
    WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(data);
    webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    return web_context;
}

// Decided once, before the web context exists: Skia's CPU painting is chosen
// by the web process's environment, compositing by the view's settings.
RenderingMode decide_rendering(GlRendererProbe& probe) {
    const auto renderer = finish_gl_renderer_probe(probe);
    const auto choice = choose_rendering(std::getenv("KALVO_RENDERING"), renderer);
    std::fprintf(stderr, "kalvo: rendering: %s (%s)\n", std::string(rendering_mode_name(choice.mode)).c_str(),
                 choice.reason.c_str());
    std::fflush(stderr);
    if (choice.mode == RenderingMode::Cpu) g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", TRUE);
    return choice.mode;
}

void apply_rendering(WebKitSettings* web_settings, RenderingMode mode) {
    if (mode == RenderingMode::NoCompositing)
        webkit_settings_set_hardware_acceleration_policy(web_settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

void on_destroy(GtkWidget*, gpointer) {
    g_window_open = false;
    g_window.window = nullptr;
    g_window.view = nullptr;
    if (gtk_main_level() > 0) gtk_main_quit();
}

void on_view_close(WebKitWebView*, gpointer) {
    if (g_window.window) gtk_widget_destroy(g_window.window);
}

// The system ends the program (a shutdown, the task list, a service
// manager) with SIGTERM, SIGINT or SIGHUP: it closes as when its window is
// closed, so that the page's last writes reach its storage. Kept for the
// whole run: a second signal while closing changes nothing.
gboolean on_end_signal(gpointer name) {
    std::fprintf(stderr, "kalvo: %s received; closing the window\n", static_cast<const char*>(name));
    std::fflush(stderr);
    if (g_window.window) gtk_widget_destroy(g_window.window);
    else if (gtk_main_level() > 0) gtk_main_quit();
    return G_SOURCE_CONTINUE;
}

void close_on_end_signals() {
    static const struct {
        int number;
        const char* name;
    } kEndSignals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (const auto& end : kEndSignals) g_unix_signal_add(end.number, on_end_signal, const_cast<char*>(end.name));
}

// The page may use the map picker's position; nothing else is granted.
gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) webkit_permission_request_allow(request);
    else webkit_permission_request_deny(request);
    return TRUE;
}

// For the start-up benchmark: the moment the page has finished loading, on
// the monotonic clock, when KALVO_STARTUP_MARK is set.
void mark_page_loaded(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    g_signal_handler_disconnect(view, g_load_mark_handler);
    g_load_mark_handler = 0;
    std::fprintf(stderr, "kalvo-load-finished %lld\n", static_cast<long long>(g_get_monotonic_time()));
    std::fflush(stderr);
}

void set_icon(GtkWindow* window, const context::WindowIcon& icon) {
    if (!icon.rgba) return;
    g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_new_from_data(icon.rgba, GDK_COLORSPACE_RGB, TRUE, 8,
                                                           static_cast<int>(icon.width), static_cast<int>(icon.height),
                                                           static_cast<int>(icon.width * 4), nullptr, nullptr);
    gtk_window_set_icon(window, pixbuf);
}

Result<void> create_main_window(HostState& host, const context::WindowSettings& settings, GlRendererProbe& probe) {
    const RenderingMode rendering = decide_rendering(probe);
    g_window.label = settings.label;
    g_window.host = &host;
    g_window.automation = automation_requested();
    g_window.web_context = make_web_context(*host.context);
    if (!g_window.web_context) return Result<void>::fail("the web view's context cannot be created");
    install_app_scheme(g_window.web_context, &host);
    if (g_window.automation) install_automation(g_window.web_context, &g_window);

    g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
    install_bridge(content, &host, rendering_mode_name(rendering));

    g_autoptr(WebKitSettings) web_settings = webkit_settings_new();
    webkit_settings_set_enable_javascript(web_settings, !settings.javascript_disabled);
    apply_rendering(web_settings, rendering);
    if (kFromDevServer) webkit_settings_set_enable_developer_extras(web_settings, TRUE);
    g_window.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", g_window.web_context,
                                                 "user-content-manager", content, "settings", web_settings,
                                                 "is-controlled-by-automation", g_window.automation ? TRUE : FALSE,
                                                 nullptr));
    if (!g_window.view) return Result<void>::fail("the web view cannot be created");
    install_navigation_lock(g_window.view, &host);
    install_page_guards(g_window.view, g_window.web_context, &host);
    g_signal_connect(g_window.view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
    if (std::getenv("KALVO_STARTUP_MARK"))
        g_load_mark_handler = g_signal_connect(g_window.view, "load-changed", G_CALLBACK(mark_page_loaded), nullptr);
    if (g_window.automation) g_signal_connect(g_window.view, "close", G_CALLBACK(on_view_close), nullptr);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_window.window = window;
    GtkWindow* w = GTK_WINDOW(window);
    gtk_window_set_title(w, settings.title.c_str());
    gtk_window_set_default_size(w, static_cast<int>(settings.width), static_cast<int>(settings.height));
    if (settings.min_width && settings.min_height) {
        GdkGeometry hints{};
        hints.min_width = static_cast<int>(*settings.min_width);
        hints.min_height = static_cast<int>(*settings.min_height);
        gtk_window_set_geometry_hints(w, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    gtk_window_set_resizable(w, settings.resizable);
    gtk_window_set_decorated(w, settings.decorations);
    set_icon(w, host.context->default_window_icon);
    if (settings.maximized) gtk_window_maximize(w);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(g_window.view));
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), nullptr);
    host.window = &g_window;
    g_window_open = true;

    webkit_web_view_load_uri(g_window.view, start_url(*host.context).c_str());
    gtk_widget_show_all(window);
    return Result<void>::ok();
}

// The page's storage is written by WebKit's network process on its own
// timer; ending the process the moment the window closes would drop the
// page's last writes (a language just chosen, for instance). The window is
// gone already, so the short wait is not seen.
void linger_for_storage() {
    if (g_window.window) gtk_widget_destroy(g_window.window);
    g_autoptr(GMainLoop) loop = g_main_loop_new(nullptr, FALSE);
    g_timeout_add(1500, [](gpointer data) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(data));
        return G_SOURCE_REMOVE;
    }, loop);
    g_main_loop_run(loop);
}

}  // namespace

HostWindow* current_window() { return g_window_open ? &g_window : nullptr; }

std::string window_label(HostWindow* window) { return window ? window->label : "main"; }

std::string window_title(HostWindow* window) {
    if (!window || !window->window) return "";
    const char* title = gtk_window_get_title(GTK_WINDOW(window->window));
    return title ? title : "";
}

bool window_is_maximized(HostWindow* window) {
    return window && window->window && gtk_window_is_maximized(GTK_WINDOW(window->window));
}

void maximize_window(HostWindow* window) {
    if (window && window->window) gtk_window_maximize(GTK_WINDOW(window->window));
}

void present_window(HostWindow* window) {
    if (window && window->window) gtk_window_present(GTK_WINDOW(window->window));
}

// Modal to window "main" when it exists.
std::optional<std::string> show_save_dialog(HostWindow* window, const SaveDialogRequest& request) {
    GtkWindow* parent = window != nullptr && window->window != nullptr ? GTK_WINDOW(window->window) : nullptr;
    return run_save_dialog(parent, request);
}

RunOutcome run_application(HostState& host, bool (*startup_hook)(HostState&)) {
    // The renderer is asked for while the toolkit starts, unless the setting decides.
    GlRendererProbe probe;
    if (!rendering_is_forced(std::getenv("KALVO_RENDERING"))) probe = start_gl_renderer_probe();
    if (!gtk_init_check(nullptr, nullptr)) {
        finish_gl_renderer_probe(probe);
        return {RunOutcome::BuildFailed, "cannot open the display", 0};
    }
    close_on_end_signals();

    host.app.resource_dir = std::nullopt;
    if (auto exe = platform::running_program_path()) host.app.resource_dir = std::filesystem::path(*exe).parent_path();
    // The commands run on their own thread; the dialog is the window's, so it
    // runs on the main thread while the command waits for the operator.
    host.app.save_dialog = [&host](const SaveDialogRequest& request) {
        std::promise<std::optional<std::string>> chosen;
        auto future = chosen.get_future();
        run_on_main_thread([&] {
            try {
                chosen.set_value(show_save_dialog(host.window, request));
            } catch (...) {
                chosen.set_exception(std::current_exception());
            }
        });
        return future.get();
    };
    host.app.open_path = [](const std::string& target) { return open_with_default_program(target); };

    const auto* settings = context::find_window(*host.context, "main");
    if (settings && settings->create) {
        if (auto created = create_main_window(host, *settings, probe); !created)
            return {RunOutcome::SetupFailed, std::move(created.error), 0};
    }
    finish_gl_renderer_probe(probe);
    startup_hook(host);
    gtk_main();
    linger_for_storage();
    return {RunOutcome::Ended, "", requested_exit_code()};
}

}  // namespace kalvo::host
