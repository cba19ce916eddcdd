// The page's script bridge: the two halves of the bridge script, and the
// message handler of the isolated world that carries calls to the router.
#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "host/bridge_scripts.hpp"
#include "host/call_text.hpp"
#include "host/linux/host_window.hpp"

namespace kalvo::host {

namespace {

// The name of the isolated world and of its message handler.
constexpr const char* kBridgeWorld = "kalvo-bridge";
constexpr const char* kBridgeHandler = "kalvo";

std::string string_property(JSCValue* object, const char* name) {
    g_autoptr(JSCValue) value = jsc_value_object_get_property(object, name);
    if (!value || !jsc_value_is_string(value)) return {};
    // Every byte of the text: a NUL inside a name must not cut it short.
    g_autoptr(GBytes) bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const char* data = bytes ? static_cast<const char*>(g_bytes_get_data(bytes, &size)) : nullptr;
    return data ? std::string(data, size) : std::string();
}

// A text property by its JSON form: a lone surrogate in it shows as its
// escape instead of ending the text there.
std::string name_property(JSCValue* object, const char* name) {
    g_autoptr(JSCValue) value = jsc_value_object_get_property(object, name);
    if (!value || !jsc_value_is_string(value)) return {};
    g_autofree char* json = jsc_value_to_json(value, 0);
    return json ? call_name_from_json(json) : std::string();
}

// The page's Uint8Arrays: each carried as one base64 text, or, when large,
// posted to the app's scheme beforehand and named here by its token.
std::vector<std::vector<std::uint8_t>> binary_parts(JSCValue* message, PageUploads& uploads, bool& lost) {
    std::vector<std::vector<std::uint8_t>> parts;
    g_autoptr(JSCValue) list = jsc_value_object_get_property(message, "parts");
    if (list && jsc_value_is_array(list)) {
        g_autoptr(JSCValue) length = jsc_value_object_get_property(list, "length");
        const auto count = static_cast<guint>(std::max(0, jsc_value_to_int32(length)));
        for (guint i = 0; i < count; ++i) {
            g_autoptr(JSCValue) item = jsc_value_object_get_property_at_index(list, i);
            std::vector<std::uint8_t> bytes;
            if (jsc_value_is_string(item)) {
                g_autofree char* text = jsc_value_to_string(item);
                gsize size = 0;
                g_autofree guchar* data = text && *text ? g_base64_decode(text, &size) : nullptr;
                if (data) bytes.assign(data, data + size);
            } else if (jsc_value_is_object(item) && jsc_value_object_has_property(item, "upload")) {
                std::string token = string_property(item, "upload");
                if (auto taken = take_upload(uploads, token)) {
                    bytes = std::move(*taken);
                } else {
                    lost = true;  // never run a command on bytes that did not arrive
                }
            }
            parts.push_back(std::move(bytes));
        }
    }
    return parts;
}

// Holds the page's reply slot and its script context until the answer is
// delivered, on the main thread, which also lets them go.
struct PendingReply {
    JSCContext* js;
    WebKitScriptMessageReply* reply;
    PendingReply(JSCContext* context, WebKitScriptMessageReply* message_reply)
        : js(JSC_CONTEXT(g_object_ref(context))), reply(webkit_script_message_reply_ref(message_reply)) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    ~PendingReply() { release(); }
    void deliver(const std::string& text) {
        if (!reply) return;
        g_autoptr(JSCValue) value = jsc_value_new_string(js, text.c_str());
        webkit_script_message_reply_return_value(reply, value);
        release();
    }
    void release() {
        if (reply) webkit_script_message_reply_unref(std::exchange(reply, nullptr));
        if (js) g_object_unref(std::exchange(js, nullptr));
    }
};

void route_message(HostState* host, JSCValue* message, const Reply& reply) {
    if (!jsc_value_is_object(message)) {
        reply_error(reply, "the call could not be read");
        return;
    }
    BridgeCall call;
    call.name = name_property(message, "cmd");
    call.args = string_property(message, "args");
    call.options = string_property(message, "options");
    call.binary = binary_parts(message, host->uploads, call.bytes_lost);
    // The handler lives in a world that only the app's own top frame has;
    // the page's address is checked once more all the same.
    const char* uri = host->window && host->window->view ? webkit_web_view_get_uri(host->window->view) : nullptr;
    call.from_app_page = uri && is_page_url(uri);
    call.window_label = host->window ? host->window->label : "main";
    route_call(*host, std::move(call), reply);
}

// Nothing may cross back into WebKit: an unexpected failure is the answer.
// Without an answer yet, WebKit is told the message was not handled, and
// answers the page itself.
gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
    Reply answer;
    try {
        auto pending = std::make_shared<PendingReply>(jsc_value_get_context(message), reply);
        answer = once_answer([pending](std::string text) {
            run_on_main_thread([pending, text = std::move(text)] { pending->deliver(text); });
        });
        route_message(static_cast<HostState*>(data), message, answer);
    } catch (const std::exception& e) {
        if (!answer) return FALSE;
        reply_error(answer, std::string("the call failed: ") + e.what());
    } catch (...) {
        if (!answer) return FALSE;
        reply_error(answer, "the call failed");
    }
    return TRUE;
}

}  // namespace

std::string bridge_post_expression() {
    return std::string("(() => { const h = window.webkit && window.webkit.messageHandlers && "
                       "window.webkit.messageHandlers.") +
           kBridgeHandler + "; return h ? (message) => h.postMessage(message) : null; })()";
}

void install_bridge(WebKitUserContentManager* content, HostState* host, std::string_view paint_mode) {
    const std::string origin = page_origin();
    webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler, kBridgeWorld);
    std::string signal = std::string("script-message-with-reply-received::") + kBridgeHandler;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(on_message), host);

    auto add = [content](const std::string& source, const char* world) {
        g_autoptr(WebKitUserScript) script =
            world ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr)
                  : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                           WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
    };
    add(bridge_relay_script(origin, bridge_post_expression()), kBridgeWorld);
    add(bridge_page_script(origin), nullptr);
    if (host->context && host->context->stand_in) add(stand_in_script(origin, host->context->stand_in->origin), nullptr);
    // WebKitGTK moves a run that ends in a positioned Arabic mark by the mark's offset.
    add(mark_guard_script(origin), nullptr);
    add(paint_mode_script(origin, paint_mode), nullptr);
    add(link_click_script(), nullptr);
    for (const auto& source : host->registry.page_scripts)
        add("(() => { if (window.top !== window || !window.__KALVO__) return;\n" + source + "\n})();", nullptr);
}

void emit_to_page(const std::string& channel, nlohmann::json payload) {
    const std::string script = "window.__kalvoEmit && window.__kalvoEmit(" + nlohmann::json(channel).dump() + ", " +
                               payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ");";
    run_on_main_thread([script] {
        HostWindow* window = current_window();
        if (!window || !window->view) return;
        webkit_web_view_evaluate_javascript(window->view, script.c_str(), -1, kBridgeWorld, nullptr, nullptr,
                                            nullptr, nullptr);
    });
}

}  // namespace kalvo::host
