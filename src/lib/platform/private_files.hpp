// Files the program keeps for itself in folders of its own: written so that
// no link someone planted is followed or written through, readable by this
// user only.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kalvo::platform {

// Why a private write failed: the folder (missing and not creatable, a link,
// not a folder, another user's) or the file itself; `text` is the system's
// error text or says what is wrong.
struct PrivateWriteError {
    enum Stage { folder, file } stage;
    std::string text;
};

// Creates `folder` (its parents as create_folders does, itself 0700) unless
// it exists, opens it without following a link, checks it is a folder of this
// user, and puts `bytes` there as `name` (0600) through a new file renamed
// over the old: a file or hard link of that name is replaced, never written
// through; a symbolic link there is refused.
std::optional<PrivateWriteError> replace_private_file(const std::filesystem::path& folder, const std::string& name,
                                                      std::string_view bytes);

// Writes `bytes` (0600) to a file of `folder` that did not exist before:
// `stem` + `extension`, else `stem` + "-2" + `extension`, "-3", ... (a
// folder under the name fails as the system fails a write to a folder);
// gives the path, or the system's error text.
std::variant<std::filesystem::path, std::string> write_new_file(const std::filesystem::path& folder,
                                                                const std::string& stem, const std::string& extension,
                                                                std::string_view bytes);

}  // namespace kalvo::platform
