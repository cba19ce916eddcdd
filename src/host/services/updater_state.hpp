// The state of the updater, shared by the files that implement it: the check
// (updater_check.cpp), the download (updater_download.cpp) and the install
// and the commands (updater_service.cpp). Not for the updater's callers,
// which use updater_service.hpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "host/services/updater_service.hpp"

namespace kalvo::services {

// A release found by a check, kept under its id until the page closes it.
struct Pending {
    Release release;
    bool busy = false;                           // a download or an install is running
    std::optional<std::filesystem::path> ready;  // the verified installer
};

struct UpdaterService {
    UpdaterSettings settings;
    SemVer current;
    std::mutex mutex;
    std::map<std::uint32_t, Pending> updates;
    std::uint32_t next_rid = 1;
};

// The text of a request that failed for `reason`.
std::string request_failure(const std::string& url, const std::string& reason);

void check_for_update(const std::shared_ptr<UpdaterService>& service, const Reply& reply);
void download_update(const std::shared_ptr<UpdaterService>& service, std::uint32_t rid, std::string channel,
                     bool then_install, const Reply& reply);

// The download or install of `rid` ended, with the verified installer or without.
void finish_busy(UpdaterService& service, std::uint32_t rid, std::optional<std::filesystem::path> ready);
// Runs the verified installer of `rid` (on the calling thread) and forgets it.
void install_now(const std::shared_ptr<UpdaterService>& service, std::uint32_t rid, const std::filesystem::path& path,
                 const Reply& reply);

}  // namespace kalvo::services
