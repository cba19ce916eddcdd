#include <chrono>

#include "lib/commands/os_label.hpp"
#include "lib/platform/process.hpp"

namespace kalvo {
namespace {

// The tool answers in well under a second, but on a busy machine starting it
// can take many; a hung one must not hold the commands after it for ever, so
// it counts as a failed run after this long.
constexpr auto kRegistryToolLimit = std::chrono::seconds(30);

}  // namespace

std::optional<std::string> read_registry_value(const std::string& value_name) {
    const auto run = platform::run_and_capture(
        {"reg", "query", "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "/v", value_name},
        platform::Clock::now() + kRegistryToolLimit, platform::Search::path);
    if (!run || run->exit_code != 0) return std::nullopt;
    return registry_value_from_output(run->output, value_name);
}

}  // namespace kalvo
