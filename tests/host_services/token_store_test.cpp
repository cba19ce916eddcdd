#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <future>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/linux/engines/token_store_libsecret.hpp"
#include "support/answers.hpp"
#include "support/child.hpp"

namespace kalvo {
namespace {

using nlohmann::json;

json call(const std::shared_ptr<services::TokenStore>& store, const std::string& command, const json& args) {
    testing::Pending pending;
    EXPECT_TRUE(services::token_store_command(store, command, args, pending.reply()));
    auto answer = pending.get();
    EXPECT_TRUE(answer.ok) << answer.value.dump();
    return answer.value;
}

const std::string kKey = "nadr.deviceToken";

// The scenarios below run in a child of their own, on a private bus.
#define SCENARIO(name)                                                          \
    if (!testing::in_scenario("TokenStoreScenario." #name)) GTEST_SKIP() << "runs inside its scenario"; \
    auto store = services::make_token_store(host::libsecret_backend())

TEST(TokenStoreScenario, MemoryOnly) {
    SCENARIO(MemoryOnly);
    EXPECT_EQ(call(store, "get", {{"key", kKey}}), json({{"value", nullptr}, {"persistent", false}}));
    EXPECT_EQ(call(store, "set", {{"key", kKey}, {"value", "secret-1"}}), json({{"persistent", false}}));
    EXPECT_EQ(call(store, "get", {{"key", kKey}}), json({{"value", "secret-1"}, {"persistent", false}}));
    EXPECT_EQ(call(store, "delete", {{"key", kKey}}), json({{"persistent", false}}));
    EXPECT_EQ(call(store, "get", {{"key", kKey}})["value"], nullptr);
}

TEST(TokenStoreScenario, Store) {
    SCENARIO(Store);
    EXPECT_EQ(call(store, "set", {{"key", kKey}, {"value", "secret-2 \xd8\xb9"}}), json({{"persistent", true}}));
    EXPECT_EQ(call(store, "set", {{"key", "other"}, {"value", "x"}}), json({{"persistent", true}}));
}

TEST(TokenStoreScenario, ReadAndDelete) {
    SCENARIO(ReadAndDelete);
    EXPECT_EQ(call(store, "get", {{"key", kKey}}), json({{"value", "secret-2 \xd8\xb9"}, {"persistent", true}}));
    EXPECT_EQ(call(store, "delete", {{"key", kKey}}), json({{"persistent", true}}));
    EXPECT_EQ(call(store, "get", {{"key", kKey}}), json({{"value", nullptr}, {"persistent", true}}));
    EXPECT_EQ(call(store, "get", {{"key", "other"}})["value"], "x") << "other keys are left alone";
}

// The keyring is there but locked: nothing in it can be read or written, so
// the page is told that values live in memory only, as without a keyring.
TEST(TokenStoreScenario, Locked) {
    SCENARIO(Locked);
    EXPECT_EQ(call(store, "get", {{"key", kKey}}), json({{"value", nullptr}, {"persistent", false}}));
    EXPECT_EQ(call(store, "set", {{"key", kKey}, {"value", "secret-3"}}), json({{"persistent", false}}));
    EXPECT_EQ(call(store, "get", {{"key", kKey}}), json({{"value", "secret-3"}, {"persistent", false}}));
    EXPECT_EQ(call(store, "delete", {{"key", kKey}}), json({{"persistent", false}}));
    EXPECT_EQ(call(store, "get", {{"key", "never-stored"}}), json({{"value", nullptr}, {"persistent", false}}));
}

// The keyring owns its name but never answers (stopped): every call is given
// up at the limit and answered as memory only.
TEST(TokenStoreScenario, Silent) {
    if (!testing::in_scenario("TokenStoreScenario.Silent")) GTEST_SKIP() << "runs inside its scenario";
    struct EndKeyring {
        ~EndKeyring() {
            if (const char* keyring = std::getenv("KALVO_STOPPED_KEYRING")) ::kill(std::atoi(keyring), SIGKILL);
        }
    } end_keyring;
    auto store = services::make_token_store(host::libsecret_backend(std::chrono::milliseconds(1000)));
    const auto answer_of = [&](const std::string& command, const json& args) {
        testing::Pending pending;
        services::token_store_command(store, command, args, pending.reply());
        // Far above the limit, well below the bus's own 25 s time-out.
        EXPECT_EQ(pending.future.wait_for(std::chrono::seconds(15)), std::future_status::ready) << command;
        return pending.get().value;
    };
    EXPECT_EQ(answer_of("get", {{"key", kKey}}), json({{"value", nullptr}, {"persistent", false}}));
    EXPECT_EQ(answer_of("set", {{"key", kKey}, {"value", "secret-4"}}), json({{"persistent", false}}));
    EXPECT_EQ(answer_of("get", {{"key", kKey}}), json({{"value", "secret-4"}, {"persistent", false}}));
}

// The daemon answers --unlock before it owns its name, and this bus starts
// no service on demand: wait (bounded) until the name is taken.
const std::string kWaitForKeyring =
    "i=0\n"
    "until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
    "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do\n"
    "  i=$((i + 1)); [ \"$i\" -gt 300 ] && { echo 'the keyring never took org.freedesktop.secrets'; break; }; sleep 0.1\n"
    "done";
const std::string kUnlockedKeyring =
    "printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null\n" + kWaitForKeyring;

std::map<std::string, std::string> private_home(const std::string& name) {
    const auto home = std::filesystem::temp_directory_path() / ("kalvo-keyring-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / "data");
    return {{"HOME", home.string()}, {"XDG_DATA_HOME", (home / "data").string()}, {"XDG_RUNTIME_DIR", home.string()},
            {"DISPLAY", ""}};
}

TEST(TokenStore, WithoutASecretServiceKeepsTheTokenInMemoryOnly) {
    auto run = testing::run_scenario("TokenStoreScenario.MemoryOnly", "", private_home("none"));
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
    EXPECT_TRUE(std::filesystem::is_empty(private_home("none").at("XDG_DATA_HOME"))) << "nothing written to disk";
}

TEST(TokenStore, KeepsTheTokenInTheSecretServiceAcrossRuns) {
    const auto env = private_home("keyring");
    for (const char* step : {"TokenStoreScenario.Store", "TokenStoreScenario.ReadAndDelete"}) {
        auto run = testing::run_scenario(step, kUnlockedKeyring, env);
        EXPECT_EQ(run.exit_code, 0) << step << "\n" << run.output;
        EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
    }
}

// Started without its password the keyring stays locked.
const std::string kLockedKeyring = "gnome-keyring-daemon --daemonize --components=secrets >/dev/null\n" + kWaitForKeyring;

// Every call to a prompt of the Secret Service on this bus, into
// $HOME/prompts.log; ready once the monitor has left its own name.
const std::string kWatchPrompts =
    "dbus-monitor --session \"type='method_call',interface='org.freedesktop.Secret.Prompt'\" >\"$HOME/prompts.log\" 2>&1 &\n"
    "i=0\n"
    "until grep -q NameLost \"$HOME/prompts.log\" 2>/dev/null; do\n"
    "  i=$((i + 1)); [ \"$i\" -gt 300 ] && { echo 'the bus monitor did not start'; break; }; sleep 0.1\n"
    "done";

std::string read_text_file(const std::filesystem::path& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Runs each scenario on a bus of its own; gives what the prompt watchers saw.
std::string run_steps(const std::map<std::string, std::string>& env,
                      const std::vector<std::pair<std::string, std::string>>& steps) {
    const auto log = std::filesystem::path(env.at("HOME")) / "prompts.log";
    std::string prompts;
    for (const auto& [step, prelude] : steps) {
        std::filesystem::remove(log);
        auto run = testing::run_scenario(step, prelude, env);
        EXPECT_EQ(run.exit_code, 0) << step << "\n" << run.output;
        EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << step << "\n" << run.output;
        prompts += read_text_file(log);
    }
    return prompts;
}

// A keyring with a password, locked: its unlock would ask the user, so the
// prompt is dismissed at once, never shown, and the store is used as none.
TEST(TokenStore, ALockedKeyringIsUsedAsNoKeyringAndKeepsWhatItHeld) {
    const auto env = private_home("locked");
    const std::string prompts = run_steps(env, {{"TokenStoreScenario.Store", kUnlockedKeyring},
                                                {"TokenStoreScenario.Locked", kLockedKeyring + "\n" + kWatchPrompts},
                                                {"TokenStoreScenario.ReadAndDelete", kUnlockedKeyring}});
    EXPECT_NE(prompts.find("interface=org.freedesktop.Secret.Prompt; member=Dismiss"), std::string::npos) << prompts;
    EXPECT_EQ(prompts.find("member=Prompt\n"), std::string::npos) << "no prompt is ever shown\n" << prompts;
}

// A login keyring without a password (as with automatic log-in) reports
// itself locked at every start until it is first unlocked, which needs no
// prompt: the token is read and written there, and outlives each restart.
TEST(TokenStore, AKeyringWithoutAPasswordIsOpenedWithoutAPromptAndKeepsTheToken) {
    const auto env = private_home("passwordless");
    const std::string take_password_off = kUnlockedKeyring + "\n" + KALVO_SOURCE_DIR "/tests/support/keyring_without_password.py pw";
    const std::string restarted = kLockedKeyring + "\n" + kWatchPrompts;
    const std::string prompts = run_steps(env, {{"TokenStoreScenario.Store", take_password_off},
                                                {"TokenStoreScenario.ReadAndDelete", restarted},
                                                {"TokenStoreScenario.Store", restarted},
                                                {"TokenStoreScenario.ReadAndDelete", restarted}});
    EXPECT_NE(prompts.find("NameLost"), std::string::npos) << "the prompts were watched";
    EXPECT_EQ(prompts.find("interface=org.freedesktop.Secret.Prompt"), std::string::npos) << "no prompt was made\n" << prompts;
}

TEST(TokenStore, AKeyringThatNeverAnswersIsGivenUpAtTheLimit) {
    const std::string stopped =
        "gnome-keyring-daemon --foreground --components=secrets >/dev/null 2>&1 &\n"
        "keyring=$!\n" +
        kWaitForKeyring +
        "\nkill -STOP \"$keyring\"\n"
        "export KALVO_STOPPED_KEYRING=\"$keyring\"";
    auto run = testing::run_scenario("TokenStoreScenario.Silent", stopped, private_home("silent"));
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

TEST(TokenStore, RefusesCallsWithoutAKey) {
    auto store = services::make_token_store({});
    for (const auto& args : {json::object(), json{{"key", ""}}, json{{"key", 5}}}) {
        testing::Pending pending;
        services::token_store_command(store, "get", args, pending.reply());
        EXPECT_FALSE(pending.get().ok) << args.dump();
    }
    testing::Pending pending;
    services::token_store_command(store, "set", {{"key", "k"}}, pending.reply());
    EXPECT_EQ(pending.get().value, "token store: missing text `value`");
    EXPECT_FALSE(services::token_store_command(store, "list", {}, testing::Pending().reply()));
}

}  // namespace
}  // namespace kalvo
