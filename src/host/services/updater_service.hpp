// The updater of the page ("plugin:updater|..."): reads the update manifest
// from the configured endpoint, offers a release newer than the running
// version, downloads its installer into a folder of this user's own, checks
// its minisign signature against the configured public key and only then
// hands it to the platform's installer runner.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/services/command_table.hpp"
#include "host/services/http_types.hpp"
#include "host/services/manifest_rules.hpp"
#include "host/services/reply.hpp"
#include "host/services/version_order.hpp"
#include "lib/result.hpp"

namespace kalvo::services {

// The largest installer taken: far above any real one, so that only a broken
// or hostile server reaches it. A larger announced length is refused before
// any byte is stored; a body that grows past it is stopped and deleted.
inline constexpr std::uint64_t kMaxInstallerBytes = std::uint64_t{512} << 20;

// A file that only this user can reach, created anew for one download.
struct DownloadFile {
    std::filesystem::path path;
    std::function<Result<void>(std::string_view bytes)> append;
    std::function<Result<void>(std::string& contents)> read_all;  // what was written
    std::function<void()> discard;  // closes and deletes it
    std::function<void()> close;    // closes it, keeping it
};
using CreateDownload = std::function<Result<DownloadFile>()>;
// Runs a verified installer once and waits for it; fails with an error text.
using RunInstaller = std::function<Result<void>(const std::filesystem::path& installer)>;
// Sends a progress event to the page's channel.
using EmitEvent = std::function<void(const std::string& channel, nlohmann::json payload)>;

struct UpdaterSettings {
    std::string endpoint;
    std::string pubkey;
    std::string current_version;
    std::vector<std::string> platform_keys;
    HttpStart start;
    UrlCheck url_check;  // which addresses the updater may reach (redirects included)
    CreateDownload create_download;
    RunInstaller run_installer;
    EmitEvent emit;
    std::chrono::milliseconds check_timeout{30000};  // the whole manifest request
    std::chrono::milliseconds stall_timeout{30000};  // a download without any data for this long
    std::uint64_t max_installer_bytes = kMaxInstallerBytes;
};

struct UpdaterService;
std::shared_ptr<UpdaterService> make_updater_service(UpdaterSettings settings);

// `command` is the row's own name, for its refusal texts.
using UpdaterHandler = void (*)(const std::shared_ptr<UpdaterService>& service, std::string_view command,
                                const nlohmann::json& args, const Reply& reply);

// "check" {} -> null | {rid, currentVersion, version, date, body, rawJson};
// "download" {rid, onEvent}; "install" {rid}; "download_and_install" {rid,
// onEvent} -> null.
std::span<const CommandRow<UpdaterHandler>> updater_commands();

// Runs the row of `command`; false when there is none (nothing answered).
bool updater_command(const std::shared_ptr<UpdaterService>& service, std::string_view command,
                     const nlohmann::json& args, const Reply& reply);

// Drops a found update (the page's "resources|close"); false for an unknown id.
bool updater_release(UpdaterService& service, std::uint32_t rid);

}  // namespace kalvo::services
