// The updater's files on this platform: downloads go into a folder that only
// this user can write, each into a file created anew (never a shared
// temporary name); a verified installer is run once and awaited, at most
// until its deadline.
#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>

#include "host/platform.hpp"
#include "lib/platform/private_files.hpp"
#include "lib/platform/process.hpp"

namespace kalvo::host {
namespace {

// A passive install takes a minute or two; one still running after this is
// stuck, and the update fails rather than keep the updater busy for ever.
constexpr std::chrono::minutes kInstallerDeadline{15};

std::string system_error(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

std::string random_name() {
    unsigned char bytes[12];
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        const auto now = static_cast<unsigned long long>(::time(nullptr)) ^ static_cast<unsigned long long>(::getpid());
        std::memcpy(bytes, &now, sizeof now);
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string name = "update-";
    for (unsigned char b : bytes) {
        name += digits[b >> 4];
        name += digits[b & 15];
    }
    return name + ".exe";
}

struct OpenFile {
    int fd = -1;
    std::filesystem::path path;
    void close_fd() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    ~OpenFile() { close_fd(); }
};

}  // namespace

// The folder is made with mode 0700 and must be a real folder, not a link.
Result<void> prepare_private_folder(const std::filesystem::path& folder) {
    using R = Result<void>;
    // The folders on the way are the program's own, none of them a link.
    if (auto made = platform::make_private_folder(folder.parent_path()); !made)
        return R::fail("could not create the folder: " + made.error);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return R::fail(system_error("could not create the folder"));
    struct stat info{};
    if (::lstat(folder.c_str(), &info) != 0) return R::fail(system_error("could not examine the folder"));
    if (!S_ISDIR(info.st_mode)) return R::fail("the update folder is not a folder");
    if (info.st_uid != ::geteuid()) return R::fail("the update folder belongs to another user");
    if ((info.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return R::fail(system_error("could not protect the folder"));
    return R::ok();
}

// Opened exclusively and without following links, readable and writable by
// this user only.
Result<services::DownloadFile> create_private_download(const std::filesystem::path& folder) {
    using R = Result<services::DownloadFile>;
    if (auto prepared = prepare_private_folder(folder); !prepared) return R::fail(prepared.error);
    auto file = std::make_shared<OpenFile>();
    for (int attempt = 0; attempt < 8 && file->fd < 0; ++attempt) {
        file->path = folder / random_name();
        file->fd = ::open(file->path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file->fd < 0 && errno != EEXIST) return R::fail(system_error("could not create the file"));
    }
    if (file->fd < 0) return R::fail("could not create the file: no free name");

    services::DownloadFile download;
    download.path = file->path;
    download.append = [file](std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t written = ::write(file->fd, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return Result<void>::fail(system_error("could not write the file"));
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return Result<void>::ok();
    };
    // Read through the same descriptor: what is checked is what was written.
    download.read_all = [file](std::string& contents) {
        contents.clear();
        char buffer[1 << 16];
        off_t at = 0;
        for (;;) {
            const ssize_t got = ::pread(file->fd, buffer, sizeof buffer, at);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return Result<void>::fail(system_error("could not read the file"));
            if (got == 0) return Result<void>::ok();
            contents.append(buffer, static_cast<std::size_t>(got));
            at += got;
        }
    };
    download.discard = [file] {
        file->close_fd();
        ::unlink(file->path.c_str());
    };
    download.close = [file] {
        if (file->fd >= 0) ::fsync(file->fd);
        file->close_fd();
    };
    return R::ok(std::move(download));
}

// The installer is made executable by this user first.
Result<void> run_installer(const std::filesystem::path& installer, const std::vector<std::string>& args) {
    using R = Result<void>;
    // Only a file of ours inside our own folder is started.
    struct stat info{};
    if (::lstat(installer.c_str(), &info) != 0) return R::fail(system_error("could not find the installer"));
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return R::fail("the installer is not a file of this user");
    if (::chmod(installer.c_str(), 0700) != 0) return R::fail(system_error("could not make the installer executable"));

    std::vector<std::string> argv{installer.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    auto child = platform::spawn(argv, platform::Search::none, platform::Strays::keep);
    if (!child) return R::fail("the installer could not be started: " + child.error);
    // What it prints is not read; a stuck installer is killed at the deadline,
    // and what it leaves running (the new program it starts) is left alone.
    const auto deadline = platform::Clock::now() + kInstallerDeadline;
    const auto ran = platform::capture_until_exit(*child, deadline);
    if (!ran && platform::Clock::now() >= deadline) return R::fail("the installer did not end within 15 minutes");
    if (!ran) return R::fail("could not wait for the installer: " + ran.error);
    if (ran->signal != 0) return R::fail("the installer ended by signal " + std::to_string(ran->signal));
    if (ran->exit_code != 0) return R::fail("the installer failed with exit code " + std::to_string(ran->exit_code));
    return R::ok();
}

}  // namespace kalvo::host
