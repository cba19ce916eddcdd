#include "lib/print_worker/exchange.hpp"

#include <system_error>
#include <thread>

#include "lib/json/reader.hpp"
#include "lib/json/writer.hpp"
#include "lib/platform/os_error.hpp"
#include "lib/print_worker/hand_over.hpp"
#include "lib/text/utf8.hpp"

namespace kalvo {
namespace {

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

using Reply = Result<json::Value>;

bool begins_reply(std::string_view trimmed) {
    return !trimmed.empty() && (trimmed.front() == '{' || trimmed.front() == '[');
}

// Kills the worker (and its group), then reaps it.
void kill_and_reap(platform::ChildProcess& child) {
    child.kill();
    child.wait_until(platform::Deadline::max());
}

}  // namespace

void read_worker_reply(platform::ChildOutput output, ReplySender& sender, const platform::ReadCancel& cancel) {
    auto finish = [&](ReaderItem item) {
        output.close();  // later writes of the worker fail
        sender.send(std::move(item));
    };
    std::string line;
    while (true) {
        const platform::LineRead read = output.read_line(line, kLongestLine, cancel);
        if (read.outcome == platform::LineOutcome::cancelled) return;  // nobody listens any more
        if (read.outcome == platform::LineOutcome::failed) return finish({false, kReadFailed + read.error});
        const bool at_end = read.outcome == platform::LineOutcome::ended;
        if (at_end && line.empty()) return finish({false, kClosedWithoutReply});
        if (!is_valid_utf8(line)) return finish({false, kReadFailed + std::string("stream did not contain valid UTF-8")});
        std::string_view trimmed = trim_unicode_space(line);
        if (begins_reply(trimmed)) return finish({true, std::string(trimmed)});
        if (at_end) return finish({false, kClosedWithoutReply});
        line.clear();
    }
}

Reply call_print_worker(const std::string& worker_path, const json::Value& request, const ExchangeLimits& limits) {
    // One deadline for the whole exchange: a worker that never reads its
    // request holds the call no longer than one that never answers.
    const auto deadline = platform::Clock::now() + limits.reply_limit;
    auto spawned = platform::spawn({worker_path});
    if (!spawned) return Reply::fail(kStartFailed + spawned.error);
    platform::ChildProcess& child = *spawned;

    std::string request_line = json::write(request) + "\n";
    if (auto sent = child.write_input(request_line, deadline); !sent) {
        // A worker that would not take its request is not left running.
        kill_and_reap(child);
        return Reply::fail(kSendFailed + sent.error);
    }
    child.close_input();

    auto hand_over = std::make_shared<HandOverState>();
    auto cancel = platform::make_read_cancel();
    if (!cancel) {
        kill_and_reap(child);
        return Reply::fail(kReadFailed + cancel.error);
    }
    std::thread reader;
    try {
        reader = std::thread([output = child.take_output(), hand_over, cancel = *cancel]() mutable {
            ReplySender sender(hand_over);
            try {
                read_worker_reply(std::move(output), sender, cancel);
            } catch (...) {
                // Ends without sending; the exchange reports the reader gone.
            }
        });
    } catch (const std::system_error& e) {
        kill_and_reap(child);
        return Reply::fail(kReadFailed + platform::os_error_text(e.code().value()));
    }
    auto stop_reader = [&] {
        cancel->raise();
        reader.join();
    };

    Received outcome = receive_until(*hand_over, deadline);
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
