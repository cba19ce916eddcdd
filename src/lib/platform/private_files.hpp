// Files the program keeps for itself in folders of its own: written so that
// no link someone planted is followed or written through, readable by this
// user only.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace kalvo::platform {

// Why a private write failed: the folder (missing and not creatable, a link,
// not a folder, another user's) or the file itself; `text` is the system's
// error text or says what is wrong.
struct PrivateWriteError {
    enum Stage { folder, file } stage;
    std::string text;
};

// Creates `folder` unless it exists and checks it as every private write
// below does: each folder from the application folder down to `folder` is
// created 0700, opened without following a link, must be a folder of this
// user, and is closed to others (0700) when it was not. The folders above the
// application folder are the user's own and are created as create_folders
// does; when the application folder is the temporary folder it is taken as
// it is, and for a folder outside the application folder only that folder
// itself is checked. Fails with the system's error text or says what is wrong.
Result<void> make_private_folder(const std::filesystem::path& folder);

// When a replaced file reaches the disk: `lazily`, as the system writes it
// back; `now`, the new file flushed before it takes the name and the folder
// after, so that once the call returns a crash or a power cut leaves the new
// file whole, and before it the old one.
enum class Flush { lazily, now };

// Puts `bytes` in `folder` (made private as above) as `name` (0600) through a
// new file, ".kalvo-<process id>.part", renamed over the old: a file or hard
// link of that name is replaced, never written through; a symbolic link
// there is refused. Safe to call from several threads.
std::optional<PrivateWriteError> replace_private_file(const std::filesystem::path& folder, const std::string& name,
                                                      std::string_view bytes, Flush flush = Flush::lazily);

// Writes `bytes` (0600) to a file of `folder` (made private as above) that
// did not exist before: `stem` + `extension`, else `stem` + "-2" +
// `extension`, "-3", ... (a folder under the name fails as the system fails a
// write to a folder); gives the path, or the system's error text.
Result<std::filesystem::path> write_new_file(const std::filesystem::path& folder, const std::string& stem,
                                             const std::string& extension, std::string_view bytes);

// The contents of `name` in `folder` when it is a plain file of this user of
// at most `max_bytes`, read without following a link; no value otherwise
// (missing, a link, someone else's, too large, unreadable).
std::optional<std::string> read_private_file(const std::filesystem::path& folder, const std::string& name,
                                             std::size_t max_bytes);

// Removes from `folder` the ".kalvo-<process id>.part" files that writes of
// earlier runs left when they were killed midway: those of processes that
// no longer run. Nothing else is touched; a missing folder is no failure.
void remove_leftover_parts(const std::filesystem::path& folder);

}  // namespace kalvo::platform
