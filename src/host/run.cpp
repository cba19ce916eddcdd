#include "host/run.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "host/builtin_services.hpp"
#include "host/platform.hpp"
#include "lib/commands/local_files.hpp"
#include "lib/platform/folders.hpp"
#include "lib/platform/threads.hpp"

namespace kalvo::host {

namespace {

// The context's constant tables are built as temporaries on the stack, more
// than a 1 MiB main-thread stack (the Windows default) safely holds.
constexpr std::size_t kContextStack = 8 * 1024 * 1024;

std::optional<context::ApplicationContext> create_context(const context::EmbeddedAssetTable& assets) {
    try {
        return context::build_context(assets);
    } catch (...) {
        return std::nullopt;
    }
}

[[noreturn]] void fatal(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(101);
}

}  // namespace

bool setup_main_window(HostState& host) {
    if (host.window) maximize_window(host.window);
    return true;
}

void run() {
    static HostState host;  // lives as long as the process
    static PrintWorkerSlot worker_slot;
    // Two copies would read the same token and print every job twice: a
    // second start brings the running copy's window to the front and ends
    // here, before it touches the application's files or connects anywhere.
    if (!claim_single_instance(platform::kApplicationId, [] { present_window(host.window); })) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    remove_unfinished_writes();

    // The platform services, in their order.
    add_http_service(host.registry);
    add_opener_service(host.registry);
    add_updater_service(host.registry);
    add_process_service(host.registry);
    add_notification_service(host.registry);
    add_token_store_service(host.registry);
    add_builtin_services(host.registry);
    // Uploads that no call claims are let go even when the page posts nothing more.
    run_every(std::chrono::seconds(10), [] { drop_expired_uploads(host.uploads); });

    // The one managed value, empty until the first printing command.
    host.worker_slot = &worker_slot;

    const context::EmbeddedAssetTable assets = context::embedded_assets();
    std::optional<context::ApplicationContext> built;
    const auto ran =
        platform::run_on_own_thread("app-context-gen", kContextStack, [&] { built = create_context(assets); });
    if (!ran) fatal("unable to create thread with 8MiB stack: " + ran.error);
    if (!built) fatal("the generated application context failed during creation");
    static const context::ApplicationContext app_context = std::move(*built);
    host.context = &app_context;

    const RunOutcome outcome = run_application(host, setup_main_window);
    if (outcome.stage == RunOutcome::BuildFailed) fatal("error while running application: " + outcome.error);
    if (outcome.stage == RunOutcome::SetupFailed) fatal("Failed to setup app: " + outcome.error);
    std::fflush(nullptr);
    std::_Exit(outcome.exit_code);
}

}  // namespace kalvo::host
