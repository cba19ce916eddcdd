// The app's own scheme: the embedded front end, and the routes services add.
#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "context/asset_table.hpp"
#include "host/linux/host_window.hpp"

namespace kalvo::host {

namespace {

void finish(WebKitURISchemeRequest* request, SchemeResponse response) {
    const gsize size = response.body.size();
    g_autoptr(GBytes) bytes = g_bytes_new(response.body.data(), size);
    g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
    g_autoptr(WebKitURISchemeResponse) reply = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    webkit_uri_scheme_response_set_status(reply, static_cast<guint>(response.status), nullptr);
    webkit_uri_scheme_response_set_content_type(reply, response.content_type.c_str());
    // Module scripts are checked against the header, not only the response type.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", response.content_type.c_str());
#ifdef KALVO_DEV_URL
    soup_message_headers_replace(headers, "Access-Control-Allow-Origin", page_origin().c_str());
#endif
    for (const auto& [name, value] : response.headers)
        soup_message_headers_replace(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(reply, headers);
    webkit_uri_scheme_request_finish_with_response(request, reply);
}

std::string query_of(const char* uri) {
    std::string text = uri ? uri : "";
    auto q = text.find('?');
    if (q == std::string::npos) return {};
    auto end = text.find('#', q);
    return text.substr(q + 1, end == std::string::npos ? std::string::npos : end - q - 1);
}

std::optional<std::vector<std::uint8_t>> read_body(WebKitURISchemeRequest* request) {
    g_autoptr(GInputStream) stream = webkit_uri_scheme_request_get_http_body(request);
    if (!stream) return std::nullopt;
    std::vector<std::uint8_t> body;
    std::vector<std::uint8_t> chunk(1 << 20);
    bool failed = false;
    for (;;) {
        gsize got = 0;
        if (!g_input_stream_read_all(stream, chunk.data(), chunk.size(), &got, nullptr, nullptr)) {
            failed = true;
            break;
        }
        body.insert(body.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
        if (got < chunk.size()) break;
    }
    if (failed) return std::nullopt;
    return body;
}

// A byte argument posted by the bridge: kept until its call names the token.
void accept_upload(WebKitURISchemeRequest* request, HostState* host) {
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    SchemeResponse response;
    response.content_type = "text/plain";
    auto body = method && std::string(method) == "POST" ? read_body(request) : std::nullopt;
    if (!body) {
        response.status = 400;
    } else {
        const std::string token = put_upload(host->uploads, std::move(*body));
        response.body.assign(token.begin(), token.end());
    }
    finish(request, std::move(response));
}

void fail_request(WebKitURISchemeRequest* request, const char* message) {
    g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, message);
    webkit_uri_scheme_request_finish_error(request, error);
}

void serve_request(WebKitURISchemeRequest* request, HostState* host) {
    const char* raw_path = webkit_uri_scheme_request_get_path(request);
    std::string path = raw_path && *raw_path ? raw_path : "/";
    if (path == kUploadPath) {
        accept_upload(request, host);
        return;
    }
    if (const SchemeRoute* route = host->registry.find_route(path)) {
        const char* method = webkit_uri_scheme_request_get_http_method(request);
        SchemeRequest asked{path, query_of(webkit_uri_scheme_request_get_uri(request)), method ? method : "GET"};
        // The route answers once, from any thread; a route that fails
        // before it answered is answered with an error here.
        auto answered = std::make_shared<std::atomic<bool>>(false);
        g_object_ref(request);
        try {
            (*route)(std::move(asked), [request, answered](SchemeResponse response) {
                if (answered->exchange(true)) return;
                auto shared = std::make_shared<SchemeResponse>(std::move(response));
                run_on_main_thread([request, shared] {
                    finish(request, std::move(*shared));
                    g_object_unref(request);
                });
            });
        } catch (...) {
            if (!answered->exchange(true)) {
                fail_request(request, "the request failed");
                g_object_unref(request);
            }
        }
        return;
    }
    auto asset = context::serve_asset(host->context->assets, path);
    if (!asset) {
        g_autoptr(GError) error =
            g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "the page is missing from the program");
        webkit_uri_scheme_request_finish_error(request, error);
        return;
    }
    SchemeResponse response;
    response.content_type = asset->content_type;
    response.body = std::move(asset->bytes);
    finish(request, std::move(response));
}

// Nothing may cross back into WebKit; a failure before the request was
// answered answers it with an error (a route answers on its own).
void on_request(WebKitURISchemeRequest* request, gpointer data) {
    try {
        serve_request(request, static_cast<HostState*>(data));
    } catch (const std::exception& e) {
        fail_request(request, e.what());
    } catch (...) {
        fail_request(request, "the request failed");
    }
}

}  // namespace

void install_app_scheme(WebKitWebContext* web_context, HostState* host) {
    webkit_web_context_register_uri_scheme(web_context, "kalvo", on_request, host, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "kalvo");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "kalvo");
}

}  // namespace kalvo::host
