// The page's script bridge: the two halves of the bridge script, and the
// message handler of the isolated world that carries calls to the router.
#include <algorithm>
#include <memory>

#include "host/bridge_scripts.hpp"
#include "host/call_text.hpp"
#include "host/linux/host_window.hpp"

namespace kalvo::host {

namespace {

std::string string_property(JSCValue* object, const char* name) {
    JSCValue* value = jsc_value_object_get_property(object, name);
    std::string out;
    if (value && jsc_value_is_string(value)) {
        // Every byte of the text: a NUL inside a name must not cut it short.
        GBytes* bytes = jsc_value_to_string_as_bytes(value);
        gsize size = 0;
        const char* data = bytes ? static_cast<const char*>(g_bytes_get_data(bytes, &size)) : nullptr;
        if (data) out.assign(data, size);
        if (bytes) g_bytes_unref(bytes);
    }
    if (value) g_object_unref(value);
    return out;
}

// The page's Uint8Arrays: each carried as one base64 text, or, when large,
// posted to the app's scheme beforehand and named here by its token.
std::vector<std::vector<std::uint8_t>> binary_parts(JSCValue* message, PageUploads& uploads, bool& lost) {
    std::vector<std::vector<std::uint8_t>> parts;
    JSCValue* list = jsc_value_object_get_property(message, "parts");
    if (list && jsc_value_is_array(list)) {
        JSCValue* length = jsc_value_object_get_property(list, "length");
        const auto count = static_cast<guint>(std::max(0, jsc_value_to_int32(length)));
        g_object_unref(length);
        for (guint i = 0; i < count; ++i) {
            JSCValue* item = jsc_value_object_get_property_at_index(list, i);
            std::vector<std::uint8_t> bytes;
            if (jsc_value_is_string(item)) {
                char* text = jsc_value_to_string(item);
                gsize size = 0;
                guchar* data = text && *text ? g_base64_decode(text, &size) : nullptr;
                if (data) bytes.assign(data, data + size);
                g_free(data);
                g_free(text);
            } else if (jsc_value_is_object(item) && jsc_value_object_has_property(item, "upload")) {
                std::string token = string_property(item, "upload");
                if (auto taken = take_upload(uploads, token)) {
                    bytes = std::move(*taken);
                } else {
                    lost = true;  // never run a command on bytes that did not arrive
                }
            }
            parts.push_back(std::move(bytes));
            g_object_unref(item);
        }
    }
    if (list) g_object_unref(list);
    return parts;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
    auto* host = static_cast<HostState*>(data);
    JSCContext* js = jsc_value_get_context(message);
    g_object_ref(js);
    webkit_script_message_reply_ref(reply);
    ServiceAnswer answer = once_answer([js, reply](std::string text) {
        run_on_main_thread([js, reply, text = std::move(text)] {
            JSCValue* value = jsc_value_new_string(js, text.c_str());
            webkit_script_message_reply_return_value(reply, value);
            g_object_unref(value);
            webkit_script_message_reply_unref(reply);
            g_object_unref(js);
        });
    });

    if (!jsc_value_is_object(message)) {
        answer.fail("the call could not be read");
        return TRUE;
    }
    BridgeCall call;
    call.name = string_property(message, "cmd");
    auto args = parse_call_json(string_property(message, "args"));
    auto options = parse_call_json(string_property(message, "options"));
    for (const auto* refusal : {std::get_if<std::string>(&args), std::get_if<std::string>(&options)}) {
        if (refusal) {
            answer.fail(*refusal);
            return TRUE;
        }
    }
    call.args = std::get<nlohmann::json>(std::move(args));
    call.options = std::get<nlohmann::json>(std::move(options));
    bool lost = false;
    call.binary = binary_parts(message, host->uploads, lost);
    if (lost) {
        answer.fail("the call's bytes did not reach the host");
        return TRUE;
    }
    // The handler lives in a world that only the app's own top frame has;
    // the page's address is checked once more all the same.
    const char* uri = host->window && host->window->view ? webkit_web_view_get_uri(host->window->view) : nullptr;
    call.from_app_page = uri && is_page_url(uri);
    call.window_label = host->window ? host->window->label : "main";
    route_call(*host, std::move(call), answer);
    return TRUE;
}

}  // namespace

void install_bridge(WebKitUserContentManager* content, HostState* host) {
    const std::string origin = page_origin();
    webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler, kBridgeWorld);
    std::string signal = std::string("script-message-with-reply-received::") + kBridgeHandler;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(on_message), host);

    auto add = [content](const std::string& source, const char* world) {
        WebKitUserScript* script =
            world ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr)
                  : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                           WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    };
    add(bridge_relay_script(origin), kBridgeWorld);
    add(bridge_page_script(origin), nullptr);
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
