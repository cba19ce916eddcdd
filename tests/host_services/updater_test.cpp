/*
 * Checks the updater at three levels: the rules for reading a manifest, the service with scripted
 * network answers, and the service on the curl engine against a loopback server. The service tests
 * follow one path: a manifest is published, "check" answers with a `rid`, and
 * "download_and_install" takes that `rid` to fetch, verify and run the installer. The installer
 * runner is replaced by a recorder there, so a test can tell whether, and mostly with which bytes,
 * it was called. The last tests use the platform's own download files and installer start
 * directly.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "host/linux/engines/http_curl.hpp"
#include "host/platform.hpp"
#include "host/services/updater_service.hpp"
#include "lib/platform/os_error.hpp"
#include "support/answers.hpp"
#include "support/fresh_folder.hpp"
#include "support/loopback_server.hpp"
#include "support/minisign_keys.hpp"

// The answer tables below name only the leading fields that differ from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace kalvo {
namespace {

using nlohmann::json;
using services::kNoValidRelease;
using testing::Pending;

// In order of preference: with both entries in a manifest, the first key's installer is the one
// offered.
const std::vector<std::string> kKeys = {"windows-x86_64-nsis", "windows-x86_64"};
// The running version that the manifests are measured against; a greater one counts as an update.
const services::SemVer kCurrent = *services::parse_semver("0.2.11");

std::filesystem::path fresh_updater_folder(const std::string& name) { return testing::fresh_folder("updater-" + name); }

// ---- the manifest rules ----

std::string entry(const std::string& url) { return R"({"url":")" + url + R"(","signature":"c2ln"})"; }

// Each row is a status and a body with one of three outcomes: a release with the given address, a
// failure with the given text, or neither when the manifest offers nothing newer.
TEST(UpdateManifest, Rules) {
    const std::string both = R"({"windows-x86_64":)" + entry("https://x/plain") + R"(,"windows-x86_64-nsis":)" +
                             entry("https://x/nsis") + "}";
    struct Case {
        const char* name;
        long status;
        std::string body;
        std::optional<std::string> offered_url;  // a release with this installer
        std::optional<std::string> error;         // else this failure; neither: nothing newer
    };
    // The failure lists the wanted keys in the order of `kKeys`. It is for a manifest that has
    // platforms but not these; an entry that is there but incomplete gives the general no-release
    // text.
    const std::string fallback =
        "None of the fallback platforms `windows-x86_64-nsis`, `windows-x86_64` were found in the response `platforms` object";
    // Two rows mark the length limit. "v1.0.0-" with 58 letters is 65 characters and accepted,
    // while "1.0.0-" with 59 letters is also 65 and refused: the limit is 64, with a leading "v"
    // not counted. The row with 0.10.0 shows that parts compare as numbers, since as text "0.10.0"
    // would sort before "0.2.11".
    const std::vector<Case> cases = {
        {"greater", 200, R"({"version":"0.2.12","platforms":)" + both + "}", "https://x/nsis", {}},
        {"greater minor", 200, R"({"version":"0.10.0","platforms":)" + both + "}", "https://x/nsis", {}},
        {"equal", 200, R"({"version":"0.2.11","platforms":)" + both + "}", {}, {}},
        {"smaller", 200, R"({"version":"0.2.9","platforms":)" + both + "}", {}, {}},
        {"pre-release of the running version", 200, R"({"version":"0.2.11-beta.1","platforms":)" + both + "}", {}, {}},
        {"pre-release of a newer version", 200, R"({"version":"0.2.12-rc.1","platforms":)" + both + "}",
         "https://x/nsis", {}},
        {"the plain platform key alone", 200,
         R"({"version":"1.0.0","platforms":{"windows-x86_64":)" + entry("https://x/plain") + "}}", "https://x/plain", {}},
        {"top-level url and signature", 200, R"({"version":"1.0.0","url":"https://x/top","signature":"c2ln"})",
         "https://x/top", {}},
        {"platforms without this program's keys", 200,
         R"({"version":"1.0.0","platforms":{"linux-x86_64":)" + entry("https://x/l") + "}}", {}, fallback},
        {"neither platforms nor url", 200, R"({"version":"1.0.0","notes":"x"})", {}, std::string(kNoValidRelease)},
        {"an entry without signature", 200, R"({"version":"1.0.0","platforms":{"windows-x86_64":{"url":"https://x"}}})",
         {}, std::string(kNoValidRelease)},
        {"unreadable pub_date", 200,
         R"({"version":"1.0.0","pub_date":"next tuesday","url":"https://x/top","signature":"c2ln"})", {},
         "invalid value for `pub_date`: next tuesday"},
        {"impossible pub_date", 200,
         R"({"version":"1.0.0","pub_date":"2026-02-30T10:00:00Z","url":"https://x/top","signature":"c2ln"})", {},
         "invalid value for `pub_date`: 2026-02-30T10:00:00Z"},
        {"readable pub_date", 200,
         R"({"version":"1.0.0","pub_date":"2026-12-16T10:00:00.123+04:00","url":"https://x/top","signature":"c2ln"})",
         "https://x/top", {}},
        {"a version that is no version", 200, R"({"version":"latest","url":"https://x","signature":"c2ln"})", {},
         std::string(kNoValidRelease)},
        {"the longest version offered", 200,
         R"({"version":"v1.0.0-)" + std::string(58, 'a') + R"(","url":"https://x/top","signature":"c2ln"})",
         "https://x/top", {}},
        {"a valid version one character too long", 200,
         R"({"version":"1.0.0-)" + std::string(59, 'a') + R"(","url":"https://x/top","signature":"c2ln"})", {},
         std::string(kNoValidRelease)},
        {"a valid version of 500,000 characters", 200,
         R"({"version":"1.0.0-)" + std::string(500000 - 6, 'a') + R"(","url":"https://x/top","signature":"c2ln"})", {},
         std::string(kNoValidRelease)},
        {"not JSON", 200, "<html>oops</html>", {}, std::string(kNoValidRelease)},
        {"a JSON array", 200, "[]", {}, std::string(kNoValidRelease)},
        {"404", 404, R"({"message":"release not found"})", {}, std::string(kNoValidRelease)},
        {"500", 500, "", {}, std::string(kNoValidRelease)},
    };
    for (const auto& c : cases) {
        const auto offered = services::read_manifest(c.status, c.body, kCurrent, kKeys);
        // A success is turned into no error, so this line also fails when a row expects a failure
        // and a result came back.
        EXPECT_EQ(offered ? std::nullopt : std::optional<std::string>(offered.error), c.error) << c.name;
        // The result can succeed and still be empty, which means nothing newer, so both levels are
        // asked. A mismatch ends the whole test here, before the address is read.
        ASSERT_EQ(offered && offered->has_value(), c.offered_url.has_value()) << c.name;
        if (offered && *offered) {
            EXPECT_EQ((*offered)->url, *c.offered_url) << c.name;
        }
    }
}

// Checks the precedence rules of semantic versions by comparing each version with the next one in
// an ascending list.
TEST(UpdateManifest, SemanticVersionOrder) {
    // The neighbours are chosen for one rule each: "alpha" comes before the longer "alpha.1", a
    // number before a word ("alpha.1", "alpha.beta"), numbers by value ("beta.2", "beta.11"), and
    // a pre-release before its release ("rc.1", then 0.2.11).
    const std::vector<std::string> ascending = {"0.2.9",      "0.2.11-alpha", "0.2.11-alpha.1", "0.2.11-alpha.beta",
                                                "0.2.11-beta.2", "0.2.11-beta.11", "0.2.11-rc.1", "0.2.11",
                                                "0.2.12",     "0.10.0",       "1.0.0"};
    for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
        auto a = services::parse_semver(ascending[i]), b = services::parse_semver(ascending[i + 1]);
        ASSERT_TRUE(a && b) << ascending[i];
        EXPECT_LT(services::compare_semver(*a, *b), 0) << ascending[i] << " < " << ascending[i + 1];
    }
    // Build metadata does not take part in the order, so 0.2.11+build.5 equals 0.2.11.
    EXPECT_EQ(services::compare_semver(*services::parse_semver("0.2.11+build.5"), kCurrent), 0);
    // Too few or too many parts, leading zeros and an empty pre-release are refused, not repaired.
    for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-01"})
        EXPECT_FALSE(services::parse_semver(bad)) << bad;
}

// ---- the service against a scripted network ----

struct FakeAnswer {
    // The order of these fields matters: the tables below fill them by position, so a new field
    // belongs at the end.
    long status = 200;
    std::string body;
    bool hang = false;       // headers, then nothing until cancelled
    bool cut = false;        // half the announced body, then a clean end
    bool unannounced = false;  // no Content-Length
    // Takes precedence over the other fields: the transfer ends in failure without a head.
    bool fail = false;       // the connection fails
    // For example 1000 for a body of 100,017 bytes, to make a download longer than it claims.
    std::optional<std::size_t> announced;  // a Content-Length other than the body's
    bool endless = false;    // the body repeated until cancelled
};

// A network made of a table from address to answer. Each request copies its answer under the mutex
// and plays it to the sink from a thread of its own, so the service gets its callbacks from
// another thread, as with a real engine.
struct FakeWeb {
    std::mutex mutex;
    std::map<std::string, FakeAnswer> answers;
    std::atomic<int> requests{0};
    // Shared with the detached threads, which may still be counting when this object is gone.
    std::shared_ptr<std::atomic<std::size_t>> sent = std::make_shared<std::atomic<std::size_t>>(0);  // body bytes

    // The returned function keeps `this`, so it may only be called while the FakeWeb lives. What
    // it returns cancels the request, and the end is still reported through `on_end`, from the
    // answering thread.
    services::HttpStart start() {
        return [this](services::HttpRequest request, services::UrlCheck, services::HttpSink sink) {
            auto cancelled = std::make_shared<std::atomic<bool>>(false);
            FakeAnswer answer;
            {
                std::lock_guard lock(mutex);
                auto it = answers.find(request.url);
                // The copy lets a test publish other answers while this one is being played. An
                // address that is not in the table is answered with 404.
                answer = it != answers.end() ? it->second : FakeAnswer{404, "not found"};
            }
            ++requests;
            // Takes copies of all it uses and nothing of the FakeWeb itself, because a detached
            // thread is never joined.
            std::thread([answer, sink, cancelled, sent = sent] {
                if (answer.fail) return sink.on_end(Result<void>::fail("Could not connect to server"));
                services::HttpHead head{answer.status, "", "", {}};
                if (!answer.unannounced)
                    head.headers.emplace_back("Content-Length", std::to_string(answer.announced.value_or(answer.body.size())));
                sink.on_head(head);
                if (answer.hang) {
                    while (!*cancelled) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    return sink.on_end(Result<void>::fail("cancelled"));
                }
                // The head has already announced the full length, so a cut body of 100,017 bytes
                // ends cleanly after 50,008.
                const std::string body = answer.cut ? answer.body.substr(0, answer.body.size() / 2) : answer.body;
                do {
                    // Cancelling is noticed between pieces, so after a cancel at most the piece
                    // under way is still delivered.
                    for (std::size_t at = 0; at < body.size() && !*cancelled; at += 16384) {
                        // The piece is counted before the sink gets it, so a count read after a
                        // cancel made inside `on_data` includes the piece that caused it.
                        const auto piece = std::string_view(body).substr(at, 16384);
                        *sent += piece.size();
                        sink.on_data(piece);
                    }
                } while (answer.endless && !*cancelled && !body.empty());
                // A cancelled transfer ends as a failure, even when its last piece was already
                // out.
                sink.on_end(*cancelled ? Result<void>::fail("cancelled") : Result<void>::ok());
            }).detach();
            return [cancelled] { *cancelled = true; };
        };
    }
};

const std::string kEndpoint = "https://updates.test/downloads/latest.json";
const std::string kInstallerUrl = "https://updates.test/downloads/Kalvo_0.3.0_x64-setup.exe";
// 17 bytes of shell script and 100,000 dots, 100,017 bytes in all: enough for seven pieces of at
// most 16,384 bytes, so progress and stopping part-way can be seen.
const std::string kInstaller = "#!/bin/sh\nexit 0\n" + std::string(100000, '.');

// Made at the first call and kept for the whole run, so minisign generates this pair once per
// process.
const testing::MinisignKeys& trusted_keys() {
    static const auto keys = testing::make_minisign_keys(fresh_updater_folder("keys"), "trusted");
    return keys;
}

// The service wired to the scripted network, with its events and installer runs recorded.
// `service` is declared last so that it is released first, while the members its callbacks point
// to still exist.
struct Harness {
    FakeWeb web;
    // Named after the running test, so a Harness can only be made inside one. Another Harness in
    // the same test empties the folder again. "updates" itself is not created here.
    std::filesystem::path folder = fresh_updater_folder(::testing::UnitTest::GetInstance()->current_test_info()->name()) / "updates";
    std::mutex mutex;
    std::vector<json> events;
    std::vector<std::string> installed;  // what the installer runner was given, as read then
    std::shared_ptr<services::UpdaterService> service;

    // One timeout serves for the whole check and for a stalled download; a short one lets a test
    // see both give up.
    explicit Harness(std::chrono::milliseconds timeout = std::chrono::milliseconds(30000),
                     std::uint64_t max_installer_bytes = services::kMaxInstallerBytes) {
        services::UpdaterSettings s;
        s.endpoint = kEndpoint;
        s.pubkey = trusted_keys().pubkey;
        s.current_version = "0.2.11";
        s.platform_keys = kKeys;
        s.start = web.start();
        // Lets every address through, since these addresses are only keys of the scripted table.
        s.url_check = [](const std::string&) { return Result<void>::ok(); };
        s.create_download = [this] { return host::create_private_download(folder); };
        // Reads the file during the call because the service removes it once the installer has
        // run; the path alone would tell nothing afterwards.
        s.run_installer = [this](const std::filesystem::path& path) {
            std::ifstream in(path, std::ios::binary);
            std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::lock_guard lock(mutex);
            installed.push_back(contents);
            return Result<void>::ok();
        };
        // The channel is put into the payload so that one comparison covers both.
        s.emit = [this](const std::string& channel, json payload) {
            std::lock_guard lock(mutex);
            payload["channel"] = channel;
            events.push_back(std::move(payload));
        };
        s.check_timeout = timeout;
        s.stall_timeout = timeout;
        s.max_installer_bytes = max_installer_bytes;
        service = services::make_updater_service(std::move(s));
    }

    // Sets a manifest for version 0.3.0 and the installer it points to, in one step under the
    // lock. Calling it again replaces both for the next "check".
    void publish(const std::string& signature, FakeAnswer installer) {
        std::lock_guard lock(web.mutex);
        web.answers[kEndpoint] = FakeAnswer{
            200, json{{"version", "0.3.0"},
                      {"notes", "n"},
                      {"pub_date", "2026-12-16T10:00:00Z"},
                      {"platforms", {{"windows-x86_64-nsis", {{"url", kInstallerUrl}, {"signature", signature}}}}}}
                     .dump()};
        web.answers[kInstallerUrl] = std::move(installer);
    }
    // Blocks until the service replies, and also expects the command to be one the service knows.
    testing::Answer call(const std::string& command, const json& args = json::object()) {
        Pending pending;
        EXPECT_TRUE(services::updater_command(service, command, args, pending.reply()));
        return pending.get();
    }
    std::size_t files_left() {
        std::size_t count = 0;
        if (!std::filesystem::exists(folder)) return count;  // refused before anything was stored
        // Counts names that begin with "update-": `rfind` with position 0 can only match at the
        // start.
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            count += entry.path().filename().string().rfind("update-", 0) == 0 ? 1 : 0;
        return count;
    }
};

// The full path with a good signature: the release is found, downloaded with progress events,
// verified, run and removed.
TEST(Updater, AVerifiedDownloadIsInstalledOnceWithItsProgress) {
    Harness h;
    h.publish(testing::minisign_sign(trusted_keys(), kInstaller), FakeAnswer{200, kInstaller});
    const auto found = h.call("check");
    ASSERT_TRUE(found.ok) << found.value;
    EXPECT_EQ(found.value["version"], "0.3.0");
    EXPECT_EQ(found.value["currentVersion"], "0.2.11");
    EXPECT_EQ(found.value["date"], "2026-12-16T10:00:00Z");
    // The `rid` from the check names the release to install, and `onEvent` the channel its
    // progress is sent on.
    const auto done = h.call("download_and_install", {{"rid", found.value["rid"]}, {"onEvent", "updater:download:1"}});
    ASSERT_TRUE(done.ok) << done.value;
    EXPECT_EQ(h.installed, std::vector<std::string>{kInstaller});
    // At least a start, one piece of progress and the finish.
    ASSERT_GE(h.events.size(), 3U);
    EXPECT_EQ(h.events.front(), (json{{"event", "Started"}, {"data", {{"contentLength", kInstaller.size()}}},
                                      {"channel", "updater:download:1"}}));
    EXPECT_EQ(h.events.back()["event"], "Finished");
    std::size_t sum = 0;
    for (const auto& e : h.events)
        if (e["event"] == "Progress") sum += e["data"]["chunkLength"].get<std::size_t>();
    // Progress events carry the size of each chunk, not a running total, so together they must
    // make up the whole file.
    EXPECT_EQ(sum, kInstaller.size());
    EXPECT_EQ(h.files_left(), 0U) << "the installer is removed once it has run";
    struct stat info{};
    ASSERT_EQ(::stat(h.folder.c_str(), &info), 0);
    // The mask leaves the permission bits; only the owner may enter the folder.
    EXPECT_EQ(info.st_mode & 0777, 0700U);
}

// Runs each way a download can go wrong and expects the same three things: the matching failure
// text, no installer run and no file left.
TEST(Updater, ADownloadThatDoesNotVerifyOrIsIncompleteIsDeletedAndNeverRun) {
    std::string tampered = kInstaller;
    // Byte 40 lies among the dots, after the 17 bytes of script. The length stays the same, so
    // only the signature can show the change.
    tampered[40] = '!';
    // A valid signature from a key pair the service was not given, to tell a wrong key from a
    // wrong file.
    const auto other = testing::make_minisign_keys(fresh_updater_folder("other-keys"), "other");
    struct Case {
        const char* name;
        std::string signature;
        FakeAnswer installer;
        std::string error;  // the failure begins with this
    };
    // The flags are set by position: the fourth field cuts the body, the sixth fails the
    // connection and the seventh announces a false length of 1000.
    const std::vector<Case> cases = {
        {"tampered installer", testing::minisign_sign(trusted_keys(), kInstaller), FakeAnswer{200, tampered},
         "The update's signature could not be verified: the signature does not match the file"},
        {"another key", testing::minisign_sign(other, kInstaller), FakeAnswer{200, kInstaller},
         "The update's signature could not be verified: the signature was made with another key"},
        {"malformed signature", "@@@", FakeAnswer{200, kInstaller},
         "The update's signature could not be verified: the signature is not valid base64"},
        {"cut short", testing::minisign_sign(trusted_keys(), kInstaller), FakeAnswer{200, kInstaller, false, true},
         "The download ended before its announced length"},
        {"longer than announced", testing::minisign_sign(trusted_keys(), kInstaller),
         FakeAnswer{200, kInstaller, false, false, false, false, 1000}, "The download is longer than its announced length"},
        {"installer 404", testing::minisign_sign(trusted_keys(), kInstaller), FakeAnswer{404, "gone"},
         "Download request failed with status: 404"},
        {"connection failure", testing::minisign_sign(trusted_keys(), kInstaller),
         FakeAnswer{200, "", false, false, false, true}, "error sending request for url (" + kInstallerUrl + ")"},
    };
    for (const auto& c : cases) {
        // A new Harness for each row starts with an empty folder and no recorded runs.
        Harness h;
        h.publish(c.signature, c.installer);
        const auto found = h.call("check");
        // The manifest is good in every row, so the check succeeds even with a malformed
        // signature; the failure belongs to the download.
        ASSERT_TRUE(found.ok) << c.name;
        const auto done = h.call("download_and_install", {{"rid", found.value["rid"]}});
        EXPECT_FALSE(done.ok) << c.name;
        // A position of 0 means the text begins with the expected failure; more may follow it.
        EXPECT_EQ(done.value.get<std::string>().rfind(c.error, 0), 0U) << c.name << ": " << done.value;
        EXPECT_TRUE(h.installed.empty()) << c.name;
        EXPECT_EQ(h.files_left(), 0U) << c.name;
    }
}

// Lets first the manifest and then the installer send a head and nothing more, and expects both
// calls to end after 300 ms without a user's help.
TEST(Updater, AHangingCheckOrDownloadGivesUpWithTheNetworkText) {
    Harness h(std::chrono::milliseconds(300));
    {
        std::lock_guard lock(h.web.mutex);
        h.web.answers[kEndpoint] = FakeAnswer{200, "", true};
    }
    const auto check = h.call("check");
    EXPECT_FALSE(check.ok);
    EXPECT_EQ(check.value, "error sending request for url (" + kEndpoint + "): operation timed out");

    // Replaces the hanging manifest with a good one, so that this time the installer hangs.
    h.publish(testing::minisign_sign(trusted_keys(), kInstaller), FakeAnswer{200, kInstaller, true});
    const auto found = h.call("check");
    ASSERT_TRUE(found.ok);
    const auto done = h.call("download_and_install", {{"rid", found.value["rid"]}});
    EXPECT_FALSE(done.ok);
    // Only the cause is looked for, not the full wording.
    EXPECT_NE(done.value.get<std::string>().find("timed out"), std::string::npos) << done.value;
    EXPECT_TRUE(h.installed.empty());
    EXPECT_EQ(h.files_left(), 0U);
}

// Separates the answers of a check that offers nothing: null for the same version, and a failure
// with the address and cause when the connection fails. Calls without a known `rid` must fail as
// well.
TEST(Updater, CheckAnswersNothingNewerAndTheNoReleaseText) {
    Harness h;
    {
        std::lock_guard lock(h.web.mutex);
        h.web.answers[kEndpoint] = FakeAnswer{200, R"({"version":"0.2.11","url":"https://x","signature":"s"})"};
    }
    EXPECT_EQ(h.call("check").value, nullptr);
    {
        std::lock_guard lock(h.web.mutex);
        h.web.answers[kEndpoint] = FakeAnswer{200, "", false, false, false, true};
    }
    const auto unreachable = h.call("check");
    EXPECT_FALSE(unreachable.ok);
    EXPECT_EQ(unreachable.value, "error sending request for url (" + kEndpoint + "): Could not connect to server");
    // No check in this test found a release, so no `rid` was ever given out.
    const auto unknown = h.call("download_and_install", {{"rid", 99}});
    EXPECT_FALSE(unknown.ok);
    EXPECT_FALSE(h.call("install", {{"rid", 99}}).ok);
    // `call` expects the command to be known, so this is a failure of the missing `rid` and not of
    // the name.
    EXPECT_FALSE(h.call("download", json::object()).ok);
}

// The cap must hold whether the size is announced, withheld or without end, and a file of exactly
// the cap must still pass.
TEST(Updater, AnInstallerAboveTheCapIsStoppedAndDeleted) {
    // The signature fits the installer in every row, so the size alone decides.
    const auto signature = testing::minisign_sign(trusted_keys(), kInstaller);
    // With a cap one byte below the file, the text names 100,016 bytes.
    const std::string too_large = "The update is larger than the largest installer accepted (" +
                                  std::to_string(kInstaller.size() - 1) + " bytes)";
    struct Case {
        const char* name;
        FakeAnswer installer;
        std::uint64_t cap;
        bool ok;
        std::size_t most_sent;  // body bytes the server may have sent before it was stopped
    };
    // An announced size is refused at the head, before any body byte, hence 0. Without a length,
    // the cap of 100,016 is passed by the seventh piece, at 98,304 + 1,713 = 100,017 bytes. The
    // endless body is allowed one further piece of 16,384, which a transfer cancelled in time does
    // not exceed.
    const std::vector<Case> cases = {
        {"announced above the cap", FakeAnswer{200, kInstaller}, kInstaller.size() - 1, false, 0},
        {"unannounced, passing the cap", FakeAnswer{200, kInstaller, false, false, true}, kInstaller.size() - 1, false,
         kInstaller.size()},
        {"endless", FakeAnswer{200, kInstaller, false, false, true, false, {}, true}, kInstaller.size() - 1, false,
         kInstaller.size() + 16384},
        {"exactly the cap", FakeAnswer{200, kInstaller, false, false, true}, kInstaller.size(), true, kInstaller.size()},
    };
    for (const auto& c : cases) {
        Harness h(std::chrono::milliseconds(30000), c.cap);
        h.publish(signature, c.installer);
        const auto found = h.call("check");
        ASSERT_TRUE(found.ok) << c.name;
        *h.web.sent = 0;
        // The count of sent bytes was set back to 0 after the check, so that the manifest's bytes
        // do not count.
        const auto done = h.call("download_and_install", {{"rid", found.value["rid"]}, {"onEvent", "updater:download:1"}});
        EXPECT_EQ(done.ok, c.ok) << c.name << ": " << done.value;
        if (!c.ok) {
            EXPECT_EQ(done.value, too_large) << c.name;
            EXPECT_TRUE(h.installed.empty()) << c.name;
        }
        // Shows that the transfer itself was stopped, not just its result refused.
        EXPECT_LE(h.web.sent->load(), c.most_sent) << c.name;
        EXPECT_EQ(h.files_left(), 0U) << c.name;
    }
}

// Signatures in the legacy form are accepted for the right file and refused for a changed one,
// like those in the prehashed form.
TEST(Updater, TheLegacySignatureFormIsStillAccepted) {
    Harness h;
    h.publish(testing::minisign_sign(trusted_keys(), kInstaller, true), FakeAnswer{200, kInstaller});
    const auto found = h.call("check");
    ASSERT_TRUE(found.ok);
    // Without `onEvent` the download works just the same; no channel is needed.
    const auto done = h.call("download_and_install", {{"rid", found.value["rid"]}});
    ASSERT_TRUE(done.ok) << done.value;
    EXPECT_EQ(h.installed, std::vector<std::string>{kInstaller});

    std::string tampered = kInstaller;
    // Changes the last byte only, so a check that stopped before the end of the file would miss
    // it.
    tampered.back() = '!';
    h.publish(testing::minisign_sign(trusted_keys(), kInstaller, true), FakeAnswer{200, tampered});
    const auto again = h.call("check");
    ASSERT_TRUE(again.ok);
    const auto refused = h.call("download_and_install", {{"rid", again.value["rid"]}});
    EXPECT_EQ(refused.value, "The update's signature could not be verified: the signature does not match the file");
    // Still the one run from the first half of the test.
    EXPECT_EQ(h.installed.size(), 1U);
    EXPECT_EQ(h.files_left(), 0U);
}

// ---- the service on the real transfer engine ----

struct RealUpdater {
    std::filesystem::path folder;
    std::shared_ptr<services::UpdaterService> service;
    std::vector<std::string> installed;

    // Sets the service up like Harness but on the curl engine, with the default timeouts and no
    // event callback, so calls through it pass no `onEvent`.
    RealUpdater(const std::string& endpoint, std::uint64_t cap = services::kMaxInstallerBytes)
        : folder(fresh_updater_folder(::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        host::CurlEngineSettings engine;
        // Kept in the test's own folder, so no cookies carry over from elsewhere.
        engine.cookie_file = folder / ".cookies";
        services::UpdaterSettings s;
        s.endpoint = endpoint;
        s.pubkey = trusted_keys().pubkey;
        s.current_version = "0.2.11";
        s.platform_keys = kKeys;
        s.start = host::make_curl_engine(engine);
        s.url_check = [](const std::string&) { return Result<void>::ok(); };
        s.create_download = [this] { return host::create_private_download(folder / "updates"); };
        s.run_installer = [this](const std::filesystem::path& path) {
            // The path is enough here: the tests only ask whether anything was run.
            installed.push_back(path.string());
            return Result<void>::ok();
        };
        s.max_installer_bytes = cap;
        service = services::make_updater_service(std::move(s));
    }
    // Returns once the service has replied, so `installed` can be read afterwards without a lock.
    testing::Answer call(const std::string& command, const json& args = json::object()) {
        Pending pending;
        services::updater_command(service, command, args, pending.reply());
        return pending.get();
    }
};

TEST(UpdateCheck, AnUnreachableOrFailingServerIsANetworkFailureNotNoRelease) {
    // A server is started and ended at once to learn a port on which nothing listens any more;
    // connecting to it is refused.
    int closed_port = 0;
    { testing::LoopbackServer gone([](const testing::SeenRequest&, const testing::Write&) {}); closed_port = gone.port; }
    const std::string closed = "http://127.0.0.1:" + std::to_string(closed_port) + "/downloads/latest.json";
    const auto refused = RealUpdater(closed).call("check");
    EXPECT_FALSE(refused.ok);
    // Only the beginning is compared, because the cause after it is the transfer library's own
    // text.
    EXPECT_EQ(refused.value.get<std::string>().rfind("error sending request for url (" + closed + "): ", 0), 0U)
        << refused.value;

    // Each path names the status its answer carries.
    testing::LoopbackServer server([](const testing::SeenRequest& request, const testing::Write& write) {
        // In "/503/downloads/latest.json" the three characters from position 1 are the status to
        // answer with.
        const int status = std::stoi(request.target.substr(1, 3));
        const char* reason = status == 503 ? "Service Unavailable" : status == 404 ? "Not Found" : "Whatever";
        const std::string body = status == 200 ? R"({"version":"0.2.11","url":"https://x","signature":"s"})"
                                               : R"({"message":"release not found"})";
        write(testing::response(status, reason, body, {"Content-Type: application/json"}));
    });
    const auto url = [&](int status) { return server.url("/" + std::to_string(status) + "/downloads/latest.json"); };
    // Server errors (503, 500) count as a network failure and name the status, while 404 and 403
    // mean there is no release. The 200 carries the running version, so nothing is newer.
    const std::vector<std::pair<int, json>> cases = {  // the failure text, or null for nothing newer
        {503, "error sending request for url (" + url(503) + "): the server answered with status 503 Service Unavailable"},
        {500, "error sending request for url (" + url(500) + "): the server answered with status 500 Whatever"},
        {404, std::string(kNoValidRelease)},
        {403, std::string(kNoValidRelease)},
        {200, nullptr},
    };
    for (const auto& [status, answer] : cases) {
        const auto checked = RealUpdater(url(status)).call("check");
        // A null in the table stands for success; any text for a failure.
        EXPECT_EQ(checked.ok, answer.is_null()) << status;
        EXPECT_EQ(checked.value, answer) << status;
    }
}

// The cap on a real connection: the installer is sent without a length and would go on up to 1
// GiB, so only the client's hanging up ends it early.
TEST(UpdateCheck, AnEndlessInstallerIsStoppedAtTheCapAndDeleted) {
    const auto signature = testing::minisign_sign(trusted_keys(), kInstaller);
    std::atomic<std::size_t> sent{0};
    std::string base;
    // The handler refers to the variables above, which are declared first so that they outlive the
    // server and its threads.
    testing::LoopbackServer server([&](const testing::SeenRequest& request, const testing::Write& write) {
        if (request.target == "/downloads/latest.json") {
            write(testing::response(200, "OK",
                                    json{{"version", "0.3.0"}, {"url", base + "/setup.exe"}, {"signature", signature}}.dump()));
            return;
        }
        // No length: the body ends when the connection does.
        if (!write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) return;
        // Pieces of 65,536 bytes. A failed write shows that the client has hung up and ends the
        // loop.
        const std::string piece(1 << 16, '.');
        while (sent < (std::size_t{1} << 30) && write(piece)) sent += piece.size();
    });
    // Only known once the server has its port; it is set before the first request, so the handler
    // finds it filled in.
    base = server.url("");
    // 4 × 1,048,576 = 4,194,304 bytes, the number in the failure text below.
    constexpr std::uint64_t cap = 4 << 20;
    RealUpdater updater(server.url("/downloads/latest.json"), cap);
    const auto found = updater.call("check");
    ASSERT_TRUE(found.ok) << found.value;
    const auto done = updater.call("download_and_install", {{"rid", found.value["rid"]}});
    EXPECT_FALSE(done.ok);
    EXPECT_EQ(done.value, "The update is larger than the largest installer accepted (4194304 bytes)");
    EXPECT_TRUE(updater.installed.empty());
    // The count runs ahead of what the client read, since bytes waiting in socket buffers are
    // included. 64 MiB leaves wide room above the 4 MiB cap and is still far below the 1 GiB the
    // server would send.
    EXPECT_LT(sent.load(), std::size_t{64} << 20) << "the transfer was stopped";
    std::size_t left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(updater.folder / "updates"))
        left += entry.path().filename().string().rfind("update-", 0) == 0 ? 1 : 0;
    EXPECT_EQ(left, 0U);
}

// Checks the files downloads are stored in: a folder closed to others, a new file for each
// download, and no use of a link in the folder's place.
TEST(UpdateFiles, TheFolderIsPrivateAndEachDownloadANewFile) {
    const auto base = fresh_updater_folder("files");
    const auto folder = base / "updates";
    // The folder is made beforehand and opened to everyone, so the test sees an existing folder
    // being closed and not just a new one created well.
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), 0777);
    auto a = host::create_private_download(folder);
    // Made while the first is still there, so the two must get different names.
    auto b = host::create_private_download(folder);
    ASSERT_TRUE(a && b);
    struct stat info{};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700U) << "a folder others could write is closed first";
    auto& fa = *a;
    EXPECT_NE(fa.path, b->path);
    ASSERT_EQ(::stat(fa.path.c_str(), &info), 0);
    // Only the owner may read or write the file, and nobody may execute it yet.
    EXPECT_EQ(info.st_mode & 0777, 0600U);
    const auto appended = fa.append("abc");
    EXPECT_TRUE(appended) << appended.error;
    std::string back;
    const auto read_back = fa.read_all(back);
    EXPECT_TRUE(read_back) << read_back.error;
    EXPECT_EQ(back, "abc");
    fa.discard();
    EXPECT_FALSE(std::filesystem::exists(fa.path));
    b->discard();

    // A link in place of the folder is refused, not followed.
    const auto link = base / "linked";
    // The link leads to a folder that was accepted above, so being a link is the only ground for
    // refusal.
    std::filesystem::create_directory_symlink(folder, link);
    auto refused = host::create_private_download(link);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error, "the update folder is not a folder");
}

// Starts real scripts as installers and checks the argument they get, that the call waits for
// their end, and how each kind of ending is reported.
TEST(UpdateFiles, TheInstallerRunsWithThePassiveArgumentAndItsExitIsAwaited) {
    const auto folder = fresh_updater_folder("run");
    const auto marker = folder / "marker";
    const auto installer = folder / "setup.exe";
    // The script writes each argument on a line of its own, so "/P" and one line break prove there
    // was exactly one. The file is then set to 0600, as downloads are, so the runner has to make
    // it executable itself.
    std::ofstream(installer) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << marker.string() << "'\nexit 0\n";
    ::chmod(installer.c_str(), 0600);
    const auto ran = host::run_installer(installer, {"/P"});
    EXPECT_TRUE(ran) << ran.error;
    // Reading the marker straight away works only because the call returns after the script has
    // ended.
    std::ifstream in(marker);
    std::string seen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(seen, "/P\n");

    // An installer's own exit code, whatever it is, is not taken for a start failure.
    const std::pair<const char*, std::string> cases[] = {
        {"#!/bin/sh\nexit 3\n", "the installer failed with exit code 3"},
        {"#!/bin/sh\nexit 127\n", "the installer failed with exit code 127"},
        {"#!/bin/sh\nkill -TERM $$\n", "the installer ended by signal 15"},
        {"not a program\n", "the installer could not be started: " + platform::os_error_text(ENOEXEC)},
    };
    // Shells use 127 for a command that was not found, so that row makes sure an installer's own
    // 127 is still reported as its exit code. The last script has no interpreter line, so the
    // system refuses to execute it (ENOEXEC), and that is the one reported as a failure to start.
    for (const auto& [script, failure] : cases) {
        std::ofstream(installer) << script;
        EXPECT_EQ(host::run_installer(installer, {"/P"}).error, failure) << script;
    }
}

}  // namespace
}  // namespace kalvo
