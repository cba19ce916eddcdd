// The baseline of the download and print-road benchmarks: the least a
// WebKitGTK program does to hand a body (20 MiB unless told) to its page from
// a custom scheme, and to take it back. The page fetches the body as one
// streamed response, then as parts of 1 MiB with 4 in flight, then posts it
// to the scheme, which reads it whole; a few rounds each. The program prints
// the times as one JSON line and quits.
//   minimal-scheme [rounds] [size in bytes]
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The default is 20 * 1048576 = 20971520 bytes. main may replace it before g_body is filled; from
// then on the page, the part ranges and the upload buffer all rely on it being equal to
// g_body.size().
gsize g_size = 20u << 20;
constexpr gsize kPart = 1u << 20;
// Its bytes are served in place, without a copy, so the vector must not be resized once the page
// has started to load.
std::vector<guint8> g_body;
int g_rounds = 5;

// A template: on_request fills in the three %...% marks before serving it. In parts, a lane takes
// its offset with next++ before it awaits anything, so two lanes never fetch the same part, and
// each writes to its own range of the array. Every run is checked against SIZE, and a failure is
// posted through the same message handler as the result, so on_result ends the program either way.
const char* kPage = R"(<!doctype html><meta charset="utf-8"><body><script>
const SIZE = %SIZE%, PART = %PART%, ROUNDS = %ROUNDS%;
const whole = async () => new Uint8Array(await (await fetch('bench://localhost/body')).arrayBuffer());
const parts = async () => {
  const all = new Uint8Array(SIZE);
  let next = 0;
  const lane = async () => {
    while (next * PART < SIZE) {
      const at = next++ * PART;
      all.set(new Uint8Array(await (await fetch('bench://localhost/part/' + at)).arrayBuffer()), at);
    }
  };
  await Promise.all([lane(), lane(), lane(), lane()]);
  return all;
};
const upload = async (bytes) => {
  const taken = Number(await (await fetch('bench://localhost/upload', { method: 'POST', body: bytes })).text());
  if (taken !== SIZE) throw new Error('short upload: ' + taken);
};
(async () => {
  const result = {};
  for (const [name, run] of [['stream', whole], ['parts', parts]]) {
    result[name] = [];
    for (let i = 0; i < ROUNDS; i++) {
      const t0 = performance.now();
      const bytes = await run();
      if (bytes.length !== SIZE) throw new Error('short body: ' + bytes.length);
      result[name].push(performance.now() - t0);
    }
  }
  const bytes = await whole();
  result.upload = [];
  for (let i = 0; i < ROUNDS; i++) {
    const t0 = performance.now();
    await upload(bytes);
    result.upload.push(performance.now() - t0);
  }
  window.webkit.messageHandlers.bench.postMessage(JSON.stringify(result));
})().catch((e) => window.webkit.messageHandlers.bench.postMessage(JSON.stringify({ error: String(e) })));
</script>)";

// Replaces every occurrence, searching from the start again after each one. The value must
// therefore not contain the key, or the loop would not end; the callers pass decimal numbers,
// which cannot contain a %...% mark.
std::string replaced(std::string text, const std::string& key, const std::string& value) {
    for (auto at = text.find(key); at != std::string::npos; at = text.find(key)) text.replace(at, key.size(), value);
    return text;
}

// Answers with all of bytes and declares their exact length. The stream holds its own reference to
// bytes, so callers may drop theirs as soon as this returns.
void answer(WebKitURISchemeRequest* request, GBytes* bytes, const char* type) {
    g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
    g_autoptr(WebKitURISchemeResponse) response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_content_type(response, type);
    webkit_uri_scheme_request_finish_with_response(request, response);
}

// The whole posted body, read into a buffer of its known size.
gsize read_upload(WebKitURISchemeRequest* request) {
    g_autoptr(GInputStream) body = webkit_uri_scheme_request_get_http_body(request);
    // One byte more than expected, so that an overlong body is counted as g_size + 1 and fails the
    // page's comparison with SIZE instead of passing as complete.
    std::vector<guint8> bytes(g_size + 1);
    gsize total = 0;
    // A request without a body skips the loop and counts as 0. A short read is followed by another
    // that gets 0 bytes at the end of the stream, which breaks out.
    while (body && total < bytes.size()) {
        gsize got = 0;
        if (!g_input_stream_read_all(body, bytes.data() + total, bytes.size() - total, &got, nullptr, nullptr) || !got)
            break;
        total += got;
    }
    return total;
}

// Chooses the answer by path and finishes each request before returning. Any path that is not one
// of the three data paths, such as the "/" loaded by main, gets the page.
void on_request(WebKitURISchemeRequest* request, gpointer) {
    const std::string path = webkit_uri_scheme_request_get_path(request);
    if (path == "/upload") {
        const std::string taken = std::to_string(read_upload(request));
        // g_bytes_new copies the text, which is needed because taken is destroyed at the end of
        // this branch.
        g_autoptr(GBytes) bytes = g_bytes_new(taken.data(), taken.size());
        answer(request, bytes, "text/plain");
    } else if (path == "/body") {
        g_autoptr(GBytes) bytes = g_bytes_new_static(g_body.data(), g_body.size());
        answer(request, bytes, "application/pdf");
    } else if (path.rfind("/part/", 0) == 0) {
        // Skips the 6 characters of "/part/", so "/part/1048576" gives 1048576.
        const gsize at = std::strtoull(path.c_str() + 6, nullptr, 10);
        // The last part may be shorter than kPart: with a size of 1500000, offset 1048576 yields
        // 451424 bytes. An offset at or past the end yields an empty body, and the test on at also
        // keeps the unsigned subtraction from wrapping.
        g_autoptr(GBytes) bytes = g_bytes_new_static(g_body.data() + at, at < g_size ? std::min(kPart, g_size - at) : 0);
        answer(request, bytes, "application/pdf");
    } else {
        std::string page = replaced(replaced(replaced(kPage, "%SIZE%", std::to_string(g_size)), "%PART%",
                                             std::to_string(kPart)), "%ROUNDS%", std::to_string(g_rounds));
        g_autoptr(GBytes) bytes = g_bytes_new(page.data(), page.size());
        answer(request, bytes, "text/html");
    }
}

void on_result(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
    g_autofree char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    // The text is already JSON, either the arrays of milliseconds or an object with an error
    // member, so it is printed unchanged.
    std::printf("%s\n", text);
    std::fflush(stdout);
    gtk_main_quit();
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc > 1) g_rounds = std::max(1, std::atoi(argv[1]));
    // Text that is not a number parses as 0 and is raised to 1, so the body is never empty; the
    // round count is kept at 1 or more in the same way.
    if (argc > 2) g_size = std::max<gsize>(1, std::strtoull(argv[2], nullptr, 10));
    g_body.resize(g_size);
    // The shift term moves the pattern on by one every 256 bytes: byte 0 is 0 and byte 256 is
    // (1792 + 1) & 0xff = 1.
    for (gsize i = 0; i < g_size; ++i) g_body[i] = static_cast<guint8>((i * 7 + (i >> 8)) & 0xff);

    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, "bench", on_request, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "bench");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bench");
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // Connected before the handler name is registered, so that no message can arrive without a
    // listener.
    g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_result), nullptr);
    webkit_user_content_manager_register_script_message_handler(content, "bench");
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bench://localhost/");
    gtk_main();
    return 0;
}
