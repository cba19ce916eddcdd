// What keeps window "main" on the app whatever its frames do: the start page
// comes back when the web process ends (the pairing survives, the token is in
// the protected store) or when the main frame ends up on another page, and no
// frame can drop a file on the operator's disk: the program starts no
// download of its own, so every download is cancelled.
#include <cstdio>

#include "host/linux/host_window.hpp"

namespace kalvo::host {

namespace {

const char* termination_text(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED: return "crashed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "went over its memory limit";
        default: return "was ended";
    }
}

bool g_recovering = false;  // the start page is loading again after a crash

void load_start_page(WebKitWebView* view, HostState* host) {
    webkit_web_view_load_uri(view, start_url(*host->context).c_str());
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    std::fprintf(stderr, "kalvo: the page's web process %s; loading the start page again\n", termination_text(reason));
    std::fflush(stderr);
    g_recovering = true;
    load_start_page(view, static_cast<HostState*>(data));
}

void note_recovered_load(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    const char* uri = webkit_web_view_get_uri(view);
    if (event == WEBKIT_LOAD_FINISHED && g_recovering && uri && is_page_url(uri)) {
        g_recovering = false;
        std::fprintf(stderr, "kalvo: the start page is shown again\n");
        std::fflush(stderr);
    }
    if (event != WEBKIT_LOAD_COMMITTED) return;
    if (uri && is_page_url(uri)) return;
    std::fprintf(stderr, "kalvo: the window left the app for %s; loading the start page again\n", uri ? uri : "(none)");
    std::fflush(stderr);
    load_start_page(view, static_cast<HostState*>(data));
}

gboolean on_decide_destination(WebKitDownload* download, gchar*, gpointer) {
    webkit_download_cancel(download);
    return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    std::fprintf(stderr, "kalvo: a download the program did not start was cancelled: %s\n", uri ? uri : "(none)");
    std::fflush(stderr);
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    webkit_download_cancel(download);
}

}  // namespace

void install_page_guards(WebKitWebView* view, WebKitWebContext* web_context, HostState* host) {
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), host);
    g_signal_connect(view, "load-changed", G_CALLBACK(note_recovered_load), host);
    g_signal_connect(web_context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace kalvo::host
