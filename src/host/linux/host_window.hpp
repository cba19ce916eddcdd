// The window "main" with its web view, as the GTK layer holds it.
#pragma once

#include <string>
#include <string_view>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "host/call_router.hpp"
#include "host/page_address.hpp"
#include "host/platform.hpp"

namespace kalvo::host {

struct HostWindow {
    std::string label = "main";
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitWebContext* web_context = nullptr;
    HostState* host = nullptr;
    bool automation = false;
};

// The window of the running program (null before it exists).
HostWindow* current_window();

// The exit code quit_program asked for (0 when the window was closed).
int requested_exit_code();

// Pieces of the web view set-up, one file each.
void install_app_scheme(WebKitWebContext* web_context, HostState* host);
void install_bridge(WebKitUserContentManager* content, HostState* host, std::string_view paint_mode);
void install_navigation_lock(WebKitWebView* view, HostState* host);
void install_automation(WebKitWebContext* web_context, HostWindow* window);
// Brings the start page back when the web process ends or the main frame
// ends up elsewhere, and cancels downloads that frames start.
void install_page_guards(WebKitWebView* view, WebKitWebContext* web_context, HostState* host);

}  // namespace kalvo::host
