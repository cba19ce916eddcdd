// WebDriver automation, switched on by KALVO_WEBDRIVER=1 only: the driver's
// session gets the window's own web view.
#include "host/linux/host_window.hpp"

namespace kalvo::host {

namespace {

// Hands the driver the window's existing view instead of building a second one. The view is read
// when the driver asks, because install_automation runs before create_main_window has made it.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<HostWindow*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* window = static_cast<HostWindow*>(data);
    g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
    webkit_application_info_set_name(info, "Kalvo");
    // A version that does not parse is left unset; the session still gets its name and its view.
    if (auto v = context::parse_version(window->host->context->version))
        webkit_application_info_set_version(info, static_cast<guint64>(v->major), static_cast<guint64>(v->minor),
                                            static_cast<guint64>(v->patch));
    webkit_automation_session_set_application_info(session, info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), window);
}

}  // namespace

// Keeps only the window's pointer, so the window must outlive the context; g_window is static and
// does.
void install_automation(WebKitWebContext* web_context, HostWindow* window) {
    webkit_web_context_set_automation_allowed(web_context, TRUE);
    g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started), window);
}

}  // namespace kalvo::host
