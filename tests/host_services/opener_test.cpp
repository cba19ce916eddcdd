/*
 * Opens addresses, files and folders through the real platform functions, with a recording script
 * registered as the default program. The outer test builds a private home with that registration
 * and starts the scenario in a child process whose environment points there. The scenario sends
 * commands, some refused and some launched, then waits for the script's record and compares it
 * with the launches it expects.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host/platform.hpp"
#include "host/services/opener_service.hpp"
#include "support/answers.hpp"
#include "support/child.hpp"

namespace kalvo {
namespace {

using nlohmann::json;

// The opener's scope as the permission sets give it: web, mail and phone addresses.
bool web_mail_or_phone(const std::string& url) {
    // `rfind` with position 0 looks only at the very start, so a prefix further inside an address
    // does not count. The comparison is case-sensitive.
    for (const char* prefix : {"mailto:", "tel:", "http://", "https://"}) {
        if (url.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

// Runs a command with the real platform functions and the scope above, and expects the command to
// be known. A refusal is still an answer: it arrives with `ok` false and the reason as its value.
testing::Answer call(const std::string& command, const json& args) {
    const services::OpenerPlatform platform{host::open_with_default_program, host::reveal_in_folder};
    testing::Pending pending;
    EXPECT_TRUE(services::opener_command(platform, command, args, web_mail_or_phone, pending.reply()));
    return pending.get();
}

// The launched stand-in writes asynchronously; this waits (bounded) for it.
std::vector<std::string> opened(size_t expected) {
    std::vector<std::string> lines;
    // Waits up to 600 times 50 ms, about 30 seconds. When time runs out, the lines found so far
    // are returned, and the caller's comparison shows what is missing.
    for (int i = 0; i < 600; ++i) {
        // The file is read from its start each round, so lines from the round before must go or
        // they would count twice. A file that does not exist yet simply gives no lines.
        lines.clear();
        std::ifstream file(std::getenv("KALVO_OPENED"));
        for (std::string line; std::getline(file, line);) lines.push_back(line);
        if (lines.size() >= expected) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return lines;
}

TEST(OpenerScenario, DefaultPrograms) {
    if (!testing::in_scenario("OpenerScenario.DefaultPrograms")) GTEST_SKIP() << "runs inside its scenario";
    const std::filesystem::path home = std::getenv("HOME");
    struct Case {
        std::string url;
        std::string refusal;  // empty: handed to the default program
    };
    const std::vector<Case> cases = {
        {"https://www.google.com/maps/search/?api=1&query=23.58,58.4", ""},
        {"mailto:shop@example.test", ""},
        {"file:///etc/passwd", "Not allowed to open url file:///etc/passwd"},
        {"javascript:alert(1)", "Not allowed to open url javascript:alert(1)"},
    };
    for (const auto& c : cases) {
        auto answer = call("open_url", {{"url", c.url}});
        EXPECT_EQ(answer.ok, c.refusal.empty()) << c.url << " " << answer.value.dump();
        if (!c.refusal.empty()) {
            EXPECT_EQ(answer.value, c.refusal);
        }
    }
    // The address alone would be within the scope; naming a program is what gets it refused. It is
    // therefore absent from the expected launches below.
    EXPECT_EQ(call("open_url", {{"url", "https://x.test/"}, {"with", "/bin/sh"}}).value,
              "opening with a named program is not supported");

    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is revealed.
    std::ofstream(home / "report.html") << "<html></html>";
    // Takes a list under `paths`; the next call gives a single `path` instead and names a file
    // that does not exist.
    EXPECT_TRUE(call("reveal_item_in_dir", {{"paths", {(home / "report.html").string()}}}).ok);
    EXPECT_EQ(call("reveal_item_in_dir", {{"path", (home / "missing.pdf").string()}}).value,
              "no such file or folder: " + (home / "missing.pdf").string());
    // Calls the platform function directly, because a bare path has none of the prefixes that the
    // command's scope accepts.
    auto opened_report = host::open_with_default_program((home / "report.html").string());
    EXPECT_TRUE(opened_report) << opened_report.error;

    // The launched programs run side by side, so their lines come in any order.
    auto lines = opened(4);
    std::sort(lines.begin(), lines.end());
    // Without a file manager on the bus, the folder itself is opened (local
    // files reach the program as paths).
    std::vector<std::string> expected = {cases[0].url, cases[1].url, home.string(), (home / "report.html").string()};
    // The home path differs from run to run, so the expected list is sorted the same way instead
    // of being written in order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
}

TEST(Opener, HandsAddressesToTheDefaultProgramsWithinItsScope) {
    const auto home = std::filesystem::temp_directory_path() / ("kalvo-opener-" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id left, above all an old record of opened
    // addresses.
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / "data/applications");
    std::filesystem::create_directories(home / "config");
    // Registers the recording script for the four types the scenario launches; `%u` hands it one
    // address or file at a time.
    std::ofstream(home / "data/applications/kalvo-record.desktop")
        << "[Desktop Entry]\nType=Application\nName=Record\nExec=" << KALVO_TEST_FIXTURES << "/record_opened.sh %u\n"
        << "MimeType=x-scheme-handler/https;x-scheme-handler/mailto;inode/directory;text/html;\n";
    // Names the script as the default for each type, so the choice does not fall to a program
    // installed on the machine.
    std::ofstream(home / "config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/https=kalvo-record.desktop\nx-scheme-handler/mailto=kalvo-record.desktop\n"
        << "inode/directory=kalvo-record.desktop\ntext/html=kalvo-record.desktop\n";
    // The private data folder comes first in `XDG_DATA_DIRS`, while `/usr/share` stays reachable
    // for shared data such as the MIME database. `KALVO_OPENED` names the record that the scenario
    // polls.
    auto run = testing::run_scenario("OpenerScenario.DefaultPrograms", "",
                                     {{"HOME", home.string()},
                                      {"XDG_DATA_HOME", (home / "data").string()},
                                      {"XDG_CONFIG_HOME", (home / "config").string()},
                                      {"XDG_DATA_DIRS", (home / "data").string() + ":/usr/share"},
                                      {"KALVO_OPENED", (home / "opened").string()},
                                      {"DISPLAY", ""}});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    // A scenario that skipped itself would also exit with 0; this line proves that it ran.
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace kalvo
