// The window "main" with its web view, as the GTK layer holds it.
#pragma once

#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "host/call_router.hpp"

namespace kalvo::host {

struct HostWindow {
    std::string label = "main";
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitWebContext* web_context = nullptr;
    HostState* host = nullptr;
    bool automation = false;
};

// The origin the bridge serves: the app's scheme, or the front end's
// development server in development builds.
std::string page_origin();
// The address the window loads first.
std::string start_url(const context::ApplicationContext& context);
// True for an address of the page origin that is a page (not one of the
// app's routes).
bool is_page_url(const std::string& uri);

// The window of the running program (null before it exists).
HostWindow* current_window();

// Pieces of the web view set-up, one file each.
void install_app_scheme(WebKitWebContext* web_context, HostState* host);
void install_bridge(WebKitUserContentManager* content, HostState* host);
void install_navigation_lock(WebKitWebView* view, HostState* host);
void install_automation(WebKitWebContext* web_context, HostWindow* window);
// Brings the start page back when the web process ends or the main frame
// ends up elsewhere, and cancels downloads that frames start.
void install_page_guards(WebKitWebView* view, WebKitWebContext* web_context, HostState* host);

// Hands an address the window will not show to the opener, under its scope.
void hand_to_opener(HostState* host, const std::string& uri);

}  // namespace kalvo::host
