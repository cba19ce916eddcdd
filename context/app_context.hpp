// The application context: every constant the host configures itself from,
// built once at start-up and read-only afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "context/asset_table.hpp"
#include "context/permissions.hpp"
#include "context/stand_in.hpp"

namespace kalvo::context {

// Every field of these records is a setting the product's configuration
// names as part of the context, kept whether or not the host reads it today.
struct WindowSettings {
    std::string label = "main";
    std::string url = "index.html";
    std::string title;
    double width = 800, height = 600;
    std::optional<double> min_width, min_height, max_width, max_height, x, y;
    bool center = false;
    bool maximized = false;
    bool create = true;
    bool resizable = true, maximizable = true, minimizable = true, closable = true;
    bool decorations = true;
    bool visible = true, focus = true, focusable = true;
    bool fullscreen = false, transparent = false;
    bool always_on_top = false, always_on_bottom = false, visible_on_all_workspaces = false;
    bool skip_taskbar = false, content_protected = false;
    bool shadow = true;
    bool drag_drop_enabled = true;
    bool incognito = false;
    bool zoom_hotkeys_enabled = false, browser_extensions_enabled = false, use_https_scheme = false;
    bool javascript_disabled = false;
    bool allow_link_preview = true, general_autofill_enabled = true;
};

struct SemanticVersion {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::string pre, build;
};

struct PackageInfo {
    std::string name;
    SemanticVersion version;
    std::string authors;
    std::string description;
    std::string crate_name;  // the native package name
};

struct WindowIcon {
    const unsigned char* rgba;  // width * height * 4 bytes
    std::uint32_t width, height;
};

struct ParsedUrl {
    std::string text;  // normalised, absolute
    std::string scheme, host;
    int port = 0;
};

struct ApplicationContext {
    // Identity
    std::string product_name;
    std::string main_binary_name;
    std::string version;
    std::string identifier;
    // Window list
    std::vector<WindowSettings> windows;
    // Security: no content-security policy, prototype not frozen, no isolation page.
    std::optional<std::string> csp;
    bool freeze_prototype = false;
    // Front end
    ParsedUrl dev_url;
    std::string frontend_dist;
    // Bundle
    std::vector<std::string> bundle_icons;
    // Platform service settings by service name; only "updater" has any.
    std::map<std::string, nlohmann::json> service_settings;
    PackageInfo package;
    WindowIcon default_window_icon{};
    EmbeddedAssetTable assets;
    Permissions permissions;
    // A development build's back-end stand-in, from the environment at start
    // (none in a production build, whose addresses are all fixed).
    std::optional<StandIn> stand_in;
};

// Builds the whole context; a fixed value that does not parse is a
// programming error and aborts.
ApplicationContext build_context(EmbeddedAssetTable assets);

// "1.2.3" with optional "-pre" and "+build"; no value when malformed.
std::optional<SemanticVersion> parse_version(const std::string& text);

const WindowSettings* find_window(const ApplicationContext& context, const std::string& label);

// The settings of one service, or null (the service then runs on its defaults).
const nlohmann::json* service_settings(const ApplicationContext& context, const std::string& service);

}  // namespace kalvo::context
