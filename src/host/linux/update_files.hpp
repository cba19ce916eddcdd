// The updater's files on this platform: downloads go into a folder that only
// this user can write, each into a file created anew (never a shared
// temporary name); a verified installer is run once and awaited.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host/services/updater_service.hpp"

namespace kalvo::linux_host {

// Creates `folder` (mode 0700) when missing and makes sure it is a real
// folder of this user that nobody else can write; the error text otherwise.
std::optional<std::string> prepare_private_folder(const std::filesystem::path& folder);

// A new file in `folder` (prepared as above), opened exclusively and without
// following links, readable and writable by this user only.
std::variant<services::DownloadFile, std::string> create_private_download(const std::filesystem::path& folder);

// Makes the installer executable by this user and runs it with `args`, its
// exit awaited; the error text when it could not start or did not succeed.
std::optional<std::string> run_installer(const std::filesystem::path& installer, const std::vector<std::string>& args);

}  // namespace kalvo::linux_host
