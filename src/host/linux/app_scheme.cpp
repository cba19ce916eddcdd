// The app's own scheme: the embedded front end, and the routes services add.
#include <atomic>
#include <exception>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "context/asset_table.hpp"
#include "host/linux/engines/body_input_stream.hpp"
#include "host/linux/host_window.hpp"
#include "host/request_origin.hpp"

namespace kalvo::host {

namespace {

// The response's body as a stream, and its length (-1: not known yet).
std::pair<GInputStream*, gint64> body_stream(SchemeResponse& response) {
    if (response.stream) {
        const gint64 length = response.stream->length ? static_cast<gint64>(*response.stream->length) : -1;
        return {body_input_stream_new(std::move(*response.stream)), length};
    }
    auto* kept = new std::vector<std::uint8_t>(std::move(response.body));
    g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
        kept->data(), kept->size(), [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, kept);
    return {g_memory_input_stream_new_from_bytes(bytes), static_cast<gint64>(g_bytes_get_size(bytes))};
}

void finish(WebKitURISchemeRequest* request, SchemeResponse response) {
    auto [body, size] = body_stream(response);
    g_autoptr(GInputStream) stream = body;
    g_autoptr(WebKitURISchemeResponse) reply = webkit_uri_scheme_response_new(stream, size);
    webkit_uri_scheme_response_set_status(reply, static_cast<guint>(response.status), nullptr);
    webkit_uri_scheme_response_set_content_type(reply, response.content_type.c_str());
    // Module scripts are checked against the header, not only the response type.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", response.content_type.c_str());
    if (kFromDevServer) soup_message_headers_replace(headers, "Access-Control-Allow-Origin", page_origin().c_str());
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

std::optional<std::string> origin_header(WebKitURISchemeRequest* request) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
    if (!origin) return std::nullopt;
    return std::string(origin);
}

void answer_text(WebKitURISchemeRequest* request, int status, const std::string& text) {
    SchemeResponse response;
    response.status = status;
    response.content_type = "text/plain";
    response.body.assign(text.begin(), text.end());
    finish(request, std::move(response));
}

// Said in the log: a frame trying the app's routes is worth knowing about.
void refuse_foreign(WebKitURISchemeRequest* request, const std::string& text) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    const auto origin = origin_header(request);
    std::fprintf(stderr, "kalvo: refused a request for %s from %s\n", path ? path : "/",
                 origin ? origin->c_str() : "(no origin)");
    std::fflush(stderr);
    answer_text(request, 403, text);
}

// One upload (or one piece of one) being read: the body arrives in reads
// that the stream serves off the main thread, straight into a buffer sized
// from the announced length, and reading stops as soon as it is over the limit.
struct UploadRead {
    WebKitURISchemeRequest* request;
    GInputStream* stream;
    HostState* host;
    std::string into;            // the upload a piece is appended to; empty: a new one
    std::size_t expected_total;  // what a new upload is said to reach in all
    std::vector<std::uint8_t> body;  // its first `filled` bytes have arrived
    std::size_t filled = 0;
};

void end_upload(UploadRead* read, int status, const std::string& text) {
    answer_text(read->request, status, text);
    g_object_unref(read->stream);
    g_object_unref(read->request);
    delete read;
}

void store_upload(UploadRead* read) {
    read->body.resize(read->filled);
    if (read->into.empty()) {
        std::string token =
            put_upload(read->host->uploads, std::move(read->body), UploadClock::now(), read->expected_total);
        if (token.empty()) end_upload(read, 413, "the host holds too many bytes already");
        else end_upload(read, 200, token);
        return;
    }
    switch (append_upload(read->host->uploads, read->into, read->body.data(), read->body.size())) {
        case AppendOutcome::appended: end_upload(read, 200, read->into); return;
        case AppendOutcome::unknown: end_upload(read, 410, "the upload is gone"); return;
        case AppendOutcome::too_large: end_upload(read, 413, "the upload is too large"); return;
    }
}

void read_next(UploadRead* read);

void on_upload_read(GObject* source, GAsyncResult* result, gpointer data) {
    auto* read = static_cast<UploadRead*>(data);
    g_autoptr(GError) error = nullptr;
    const gssize size = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
    if (size < 0) {
        end_upload(read, 400, error ? error->message : "the upload could not be read");
        return;
    }
    if (size == 0) {
        store_upload(read);
        return;
    }
    read->filled += static_cast<std::size_t>(size);
    if (read->filled > kMaxUploadBytes) {
        end_upload(read, 413, "the upload is too large");
        return;
    }
    read_next(read);
}

void read_next(UploadRead* read) {
    // Full: either the announced length was reached (the next read should
    // say the end) or there was none; room for more, up to one over the limit.
    if (read->filled == read->body.size()) {
        const auto grown = std::max<std::size_t>(read->body.size() * 2, 1 << 20);
        read->body.resize(std::min(grown, kMaxUploadBytes + 1));
    }
    g_input_stream_read_async(read->stream, read->body.data() + read->filled, read->body.size() - read->filled,
                              G_PRIORITY_DEFAULT, nullptr, on_upload_read, read);
}

// The upload's announced length, when it is within the limit: its
// Content-Length, or the bridge's own header where WebKit passes none on.
std::size_t announced_upload_length(WebKitURISchemeRequest* request) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    if (!headers) return 0;
    goffset length = soup_message_headers_get_content_length(headers);
    if (length <= 0) {
        const char* stated = soup_message_headers_get_one(headers, kUploadLengthHeader);
        length = stated ? g_ascii_strtoll(stated, nullptr, 10) : 0;
    }
    return length > 0 && static_cast<std::uint64_t>(length) <= kMaxUploadBytes ? static_cast<std::size_t>(length) : 0;
}

std::string upload_header(WebKitURISchemeRequest* request, const char* name) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
    return value ? value : "";
}

// A byte argument posted by the bridge: kept until its call names the token.
void accept_upload(WebKitURISchemeRequest* request, HostState* host) {
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (!upload_request_allowed(origin_header(request), query_of(webkit_uri_scheme_request_get_uri(request)),
                                page_origin())) {
        refuse_foreign(request, "only the app's own page may post bytes");
        return;
    }
    GInputStream* stream = method && std::string(method) == "POST" ? webkit_uri_scheme_request_get_http_body(request)
                                                                   : nullptr;
    if (!stream) {
        answer_text(request, 400, "an upload is a POST with a body");
        return;
    }
    g_object_ref(request);
    const std::string total = upload_header(request, kUploadTotalHeader);
    const gint64 expected = total.empty() ? 0 : g_ascii_strtoll(total.c_str(), nullptr, 10);
    auto* read = new UploadRead{request, stream, host, upload_header(request, kUploadIntoHeader),
                                expected > 0 ? static_cast<std::size_t>(expected) : 0, {}};
    // One byte over the length lets the read that says the end fit.
    if (const auto length = announced_upload_length(request)) read->body.resize(length + 1);
    read_next(read);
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
        if (!route_request_allowed(origin_header(request), page_origin())) {
            refuse_foreign(request, "only the app's own page may read this");
            return;
        }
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
