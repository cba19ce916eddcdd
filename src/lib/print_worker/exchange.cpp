#include "lib/print_worker/exchange.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "lib/json/reader.hpp"
#include "lib/json/writer.hpp"
#include "lib/platform/os_error.hpp"
#include "lib/print_worker/hand_over.hpp"
#include "lib/print_worker/utf8.hpp"

namespace kalvo {
namespace {

constexpr std::size_t kReaderBuffer = 8192;
// A line longer than this is not a reply any worker would send; reading
// stops rather than holding an endless line in memory.
constexpr std::size_t kLongestLine = 16 * 1024 * 1024;

constexpr const char* kStartFailed = "تعذر تشغيل عامل الطباعة: ";
constexpr const char* kSendFailed = "فشل إرسال الأمر: ";
constexpr const char* kReadFailed = "فشل قراءة الرد: ";
constexpr const char* kClosedWithoutReply = "عامل الطباعة أغلق الاتصال دون رد";
constexpr const char* kReaderGone = "عامل الطباعة توقف بشكل غير متوقع";
constexpr const char* kWaitFailed = "فشل انتظار عامل الطباعة: ";
constexpr const char* kBadReply = "رد غير صالح من عامل الطباعة: ";

using Reply = json::Result<json::Value>;

bool begins_reply(std::string_view trimmed) {
    return !trimmed.empty() && (trimmed.front() == '{' || trimmed.front() == '[');
}

// A wake-up pipe: the exchange writes one byte when it stops listening.
struct CancelPipe {
    platform::OwnedFd read_end, write_end;
    bool open() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        read_end = platform::OwnedFd(fds[0]);
        write_end = platform::OwnedFd(fds[1]);
        return true;
    }
    void signal() {
        char b = 1;
        while (::write(write_end.get(), &b, 1) < 0 && errno == EINTR) {
        }
    }
};

// Kills the worker (and its group), then reaps it.
void kill_and_reap(platform::ChildProcess& child) {
    child.kill();
    child.wait_until(platform::Deadline::max());
}

}  // namespace

void read_worker_reply(platform::OwnedFd output, ReplySender& sender, int cancel_fd) {
    char buffer[kReaderBuffer];
    std::size_t filled = 0, used = 0;
    std::string line;
    auto finish = [&](ReaderItem item) {
        output.reset();  // later writes of the worker fail
        sender.send(std::move(item));
    };
    while (true) {
        // Take the next line from what is buffered, refilling as needed.
        bool have_line = false, at_end = false;
        while (!have_line) {
            if (used == filled) {
                pollfd fds[2] = {{output.get(), POLLIN, 0}, {cancel_fd, POLLIN, 0}};
                if (::poll(fds, 2, -1) < 0) {
                    if (errno == EINTR) continue;
                    return finish({false, kReadFailed + platform::last_os_error_text()});
                }
                if (fds[1].revents) return;  // nobody listens any more
                ssize_t n = ::read(output.get(), buffer, sizeof buffer);
                if (n < 0) {
                    if (errno == EINTR || errno == EAGAIN) continue;
                    return finish({false, kReadFailed + platform::last_os_error_text()});
                }
                if (n == 0) {
                    at_end = true;
                    break;
                }
                filled = static_cast<std::size_t>(n);
                used = 0;
            }
            const char* start = buffer + used;
            const char* newline = static_cast<const char*>(std::memchr(start, '\n', filled - used));
            std::size_t take = newline ? static_cast<std::size_t>(newline - start) + 1 : filled - used;
            line.append(start, take);
            used += take;
            have_line = newline != nullptr;
            if (line.size() > kLongestLine)
                return finish({false, kReadFailed + platform::os_error_text(EMSGSIZE)});
        }
        if (at_end && line.empty()) return finish({false, kClosedWithoutReply});
        if (!is_valid_utf8(line)) return finish({false, std::string(kReadFailed) + "stream did not contain valid UTF-8"});
        std::string_view trimmed = trim_unicode_space(line);
        if (begins_reply(trimmed)) return finish({true, std::string(trimmed)});
        if (at_end) return finish({false, kClosedWithoutReply});
        line.clear();
    }
}

Reply call_print_worker(const std::string& worker_path, const json::Value& request, const ExchangeLimits& limits) {
    auto spawned = platform::spawn({worker_path});
    if (!spawned) return Reply::fail(kStartFailed + spawned.error);
    platform::ChildProcess& child = *spawned;

    std::string request_line = json::write(request) + "\n";
    auto write_deadline = platform::Clock::now() + limits.reply_limit;
    if (auto fault = child.write_input(request_line, write_deadline)) {
        // A worker that would not take its request is not left running.
        kill_and_reap(child);
        return Reply::fail(kSendFailed + *fault);
    }
    child.close_input();

    auto hand_over = std::make_shared<HandOverState>();
    CancelPipe cancel;
    if (!cancel.open()) {
        std::string fault = kReadFailed + platform::last_os_error_text();
        kill_and_reap(child);
        return Reply::fail(fault);
    }
    std::thread reader;
    try {
        reader = std::thread([output = child.take_output(), hand_over, cancel_fd = cancel.read_end.get()]() mutable {
            ReplySender sender(hand_over);
            try {
                read_worker_reply(std::move(output), sender, cancel_fd);
            } catch (...) {
                // Ends without sending; the exchange reports the reader gone.
            }
        });
    } catch (const std::system_error& e) {
        kill_and_reap(child);
        return Reply::fail(kReadFailed + platform::os_error_text(e.code().value()));
    }
    auto stop_reader = [&] {
        cancel.signal();
        reader.join();
    };

    Received outcome = receive_until(*hand_over, platform::Clock::now() + limits.reply_limit);
    std::optional<ReaderItem> item;
    {
        std::lock_guard lock(hand_over->mutex);
        item = hand_over->item;
    }
    if (outcome != Received::item || !item->is_reply) {
        kill_and_reap(child);
        stop_reader();
        if (outcome == Received::timed_out) return Reply::fail(kWorkerTimeoutText);
        if (outcome == Received::sender_gone) return Reply::fail(kReaderGone);
        return Reply::fail(item->text);
    }

    stop_reader();
    auto waited = child.wait_until(platform::Clock::now() + limits.exit_wait);
    if (waited.outcome == platform::WaitOutcome::still_running) {
        // It has answered; the answer stands once the worker is gone.
        child.kill();
        waited = child.wait_until(platform::Deadline::max());
    }
    if (waited.outcome == platform::WaitOutcome::failed) {
        kill_and_reap(child);
        return Reply::fail(kWaitFailed + waited.error);
    }
    auto parsed = json::parse(item->text);
    if (!parsed) return Reply::fail(kBadReply + parsed.error);
    return parsed;
}

}  // namespace kalvo
