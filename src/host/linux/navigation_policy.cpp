// The window only ever shows the app's own pages: any other navigation of
// the main frame, and every request for a new window, is cancelled; a web
// address is handed to the opener (which applies its own scope).
#include "host/linux/host_window.hpp"
#include "host/navigation_rules.hpp"

namespace kalvo::host {

namespace {

std::string request_uri(WebKitURIRequest* request) {
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    return uri ? uri : "";
}

gboolean decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, HostState& host) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const std::string uri = request_uri(webkit_navigation_action_get_request(action));
        webkit_policy_decision_ignore(decision);
        if (new_window_may_open(uri)) hand_to_opener(host, uri);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const std::string uri = request_uri(webkit_navigation_action_get_request(action));
        if (frame_may_load(uri, is_page_url(uri))) return FALSE;
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!webkit_response_policy_decision_is_main_frame_main_resource(response_decision)) return FALSE;
        const std::string uri = request_uri(webkit_response_policy_decision_get_request(response_decision));
        if (is_page_url(uri)) return FALSE;
        webkit_policy_decision_ignore(decision);
        const std::string scheme = scheme_of(uri);
        if (scheme == "http" || scheme == "https") hand_to_opener(host, uri);
        return TRUE;
    }
    return FALSE;
}

// Nothing may cross back into WebKit: when deciding fails, the address is
// not shown.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    try {
        return decide(decision, type, *static_cast<HostState*>(data));
    } catch (...) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
}

// No new web views: the new-window decision above has already handed the
// address on.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

}  // namespace

void install_navigation_lock(WebKitWebView* view, HostState* host) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), host);
    g_signal_connect(view, "create", G_CALLBACK(on_create), host);
}

}  // namespace kalvo::host
