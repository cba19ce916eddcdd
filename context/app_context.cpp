#include "context/app_context.hpp"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "context/window_icon.hpp"

namespace kalvo::context {

namespace {

// Being noreturn, it lets callers dereference the parsed value right after their check.
[[noreturn]] void fixed_value_broken(const char* what) {
    std::fprintf(stderr, "application context: the fixed %s does not parse\n", what);
    std::abort();
}

// Accepts plain decimal digits only. "0" passes, while "", "01", "+1", "1x" and a value too large
// for 64 bits give no value.
std::optional<std::uint64_t> number(const std::string& text) {
    if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<ParsedUrl> parse_dev_url(const std::string& text) {
    auto scheme_end = text.find("://");
    if (scheme_end == std::string::npos) return std::nullopt;
    ParsedUrl url{text, text.substr(0, scheme_end), {}, 0};
    auto rest = text.substr(scheme_end + 3);
    auto authority = rest.substr(0, rest.find('/'));
    auto colon = authority.rfind(':');
    // Without a colon, the npos length makes this the whole authority.
    url.host = authority.substr(0, colon);
    if (url.host.empty()) return std::nullopt;
    if (colon != std::string::npos) {
        auto port = number(authority.substr(colon + 1));
        if (!port || *port > 65535) return std::nullopt;
        url.port = static_cast<int>(*port);
    } else {
        url.port = url.scheme == "https" ? 443 : 80;
    }
    if (rest.find('/') == std::string::npos) url.text += "/";
    return url;
}

WindowSettings main_window() {
    WindowSettings w;  // every value not set here is the window default
    w.label = "main";
    w.url = "index.html";
    w.title = "\xd9\x83\xd8\xa7\xd9\x84\xd9\x81\xd9\x88 \xe2\x80\x94 \xd8\xa7\xd9\x84\xd9\x85\xd9\x83\xd8\xaa\xd8\xa8\xd8\xa9";
    w.width = 1280;
    w.height = 800;
    w.min_width = 1024;
    w.min_height = 640;
    w.maximized = true;
    return w;
}

}  // namespace

std::optional<SemanticVersion> parse_version(const std::string& text) {
    SemanticVersion v;
    std::string core = text;
    // The build part has to be cut off first because it may contain a dash: "1.2.3+b-7" has build
    // "b-7" and no pre-release part.
    if (auto plus = core.find('+'); plus != std::string::npos) {
        v.build = core.substr(plus + 1);
        core = core.substr(0, plus);
        if (v.build.empty()) return std::nullopt;
    }
    if (auto dash = core.find('-'); dash != std::string::npos) {
        v.pre = core.substr(dash + 1);
        core = core.substr(0, dash);
        if (v.pre.empty()) return std::nullopt;
    }
    auto d1 = core.find('.');
    auto d2 = d1 == std::string::npos ? d1 : core.find('.', d1 + 1);
    if (d2 == std::string::npos || core.find('.', d2 + 1) != std::string::npos) return std::nullopt;
    auto major = number(core.substr(0, d1));
    auto minor = number(core.substr(d1 + 1, d2 - d1 - 1));
    auto patch = number(core.substr(d2 + 1));
    if (!major || !minor || !patch) return std::nullopt;
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    return v;
}

ApplicationContext build_context(EmbeddedAssetTable assets) {
    ApplicationContext c;
    c.product_name = "Kalvo";
    c.main_binary_name = "Kalvo";
    c.version = KALVO_VERSION;
    c.identifier = "om.velmora.morvane";

    c.windows.push_back(main_window());
    // The pattern has no star, so the label must be exactly "main", the same name
    // build_permissions puts into each resolved command.
    if (!glob_match("main", c.windows.front().label)) fixed_value_broken("window label pattern");

    auto dev = parse_dev_url("http://localhost:1420/");
    if (!dev) fixed_value_broken("development address");
    c.dev_url = *dev;
    c.frontend_dist = "../dist";

    c.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                      "icons/icon.ico"};

#ifdef KALVO_DEV_BACKEND
    c.stand_in = stand_in_from_environment();
#endif
    const std::string endpoint = c.stand_in ? on_stand_in(KALVO_UPDATER_ENDPOINT, *c.stand_in) : KALVO_UPDATER_ENDPOINT;
    c.service_settings["updater"] = nlohmann::json{
        {"endpoints", nlohmann::json::array({endpoint})},
        {"pubkey", KALVO_UPDATER_PUBKEY},
        {"windows", {{"installMode", "passive"}}},
    };

    // Copies only spans; the asset bytes stay where they are.
    c.assets = assets;

    auto version = parse_version(c.version);
    if (!version) fixed_value_broken("package version");
    c.package = PackageInfo{"Kalvo", *version, "Kalvo", "Kalvo library desktop (WebKitGTK)", "morvane"};

    c.default_window_icon = WindowIcon{window_icon_rgba(), kWindowIconSize, kWindowIconSize};

    c.permissions = build_permissions(c.stand_in ? c.stand_in->port : kStandInDefaultPort);
    return c;
}

const WindowSettings* find_window(const ApplicationContext& context, const std::string& label) {
    for (const auto& w : context.windows)
        if (w.label == label) return &w;
    return nullptr;
}

const nlohmann::json* service_settings(const ApplicationContext& context, const std::string& service) {
    auto it = context.service_settings.find(service);
    return it == context.service_settings.end() ? nullptr : &it->second;
}

}  // namespace kalvo::context
