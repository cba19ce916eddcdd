// The app's own scheme: the embedded front end, and the routes services add.
#include <memory>
#include <optional>
#include <vector>

#include "context/asset_table.hpp"
#include "host/linux/host_window.hpp"

namespace kalvo::host {

namespace {

void finish(WebKitURISchemeRequest* request, SchemeResponse response) {
    const gsize size = response.body.size();
    GBytes* bytes = g_bytes_new(response.body.data(), size);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* reply = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    g_object_unref(stream);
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
    g_object_unref(reply);
}

std::string query_of(const char* uri) {
    std::string text = uri ? uri : "";
    auto q = text.find('?');
    if (q == std::string::npos) return {};
    auto end = text.find('#', q);
    return text.substr(q + 1, end == std::string::npos ? std::string::npos : end - q - 1);
}

std::optional<std::vector<std::uint8_t>> read_body(WebKitURISchemeRequest* request) {
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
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
    g_object_unref(stream);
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

void on_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* host = static_cast<HostState*>(data);
    const char* raw_path = webkit_uri_scheme_request_get_path(request);
    std::string path = raw_path && *raw_path ? raw_path : "/";
    if (path == kUploadPath) {
        accept_upload(request, host);
        return;
    }
    if (const SchemeRoute* route = host->registry.find_route(path)) {
        const char* method = webkit_uri_scheme_request_get_http_method(request);
        g_object_ref(request);
        (*route)(SchemeRequest{path, query_of(webkit_uri_scheme_request_get_uri(request)), method ? method : "GET"},
                 [request](SchemeResponse response) {
                     auto shared = std::make_shared<SchemeResponse>(std::move(response));
                     run_on_main_thread([request, shared] {
                         finish(request, std::move(*shared));
                         g_object_unref(request);
                     });
                 });
        return;
    }
    auto asset = context::serve_asset(host->context->assets, path);
    if (!asset) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "the page is missing from the program");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    SchemeResponse response;
    response.content_type = asset->content_type;
    response.body = std::move(asset->bytes);
    finish(request, std::move(response));
}

}  // namespace

void install_app_scheme(WebKitWebContext* web_context, HostState* host) {
    webkit_web_context_register_uri_scheme(web_context, "kalvo", on_request, host, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "kalvo");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "kalvo");
}

}  // namespace kalvo::host
