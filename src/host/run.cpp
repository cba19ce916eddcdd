#include "host/run.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "host/builtin_services.hpp"

namespace kalvo::host {

namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

struct ContextJob {
    context::EmbeddedAssetTable assets;
    std::optional<context::ApplicationContext> result;
};

context::ApplicationContext create_context(context::EmbeddedAssetTable assets) {
    return context::build_context(assets);
}

void* context_thread_main(void* data) {
    // Linux thread names hold 15 characters.
    pthread_setname_np(pthread_self(), "app-context-gen");
    auto* job = static_cast<ContextJob*>(data);
    try {
        job->result = create_context(job->assets);
    } catch (...) {
        job->result.reset();
    }
    return nullptr;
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

    // The platform services, in their order.
    add_http_service(host.registry);
    add_opener_service(host.registry);
    add_updater_service(host.registry);
    add_process_service(host.registry);
    add_notification_service(host.registry);
    add_token_store_service(host.registry);
    add_builtin_services(host.registry);

    // The one managed value, empty until the first printing command.
    host.worker_slot = &worker_slot;

    ContextJob job{context::embedded_assets(), std::nullopt};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kContextStack);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, context_thread_main, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
    pthread_join(thread, nullptr);
    if (!job.result) fatal("the generated application context failed during creation");
    static const context::ApplicationContext app_context = std::move(*job.result);
    host.context = &app_context;

    const RunOutcome outcome = run_application(host, setup_main_window);
    if (outcome.stage == RunOutcome::BuildFailed) fatal("error while running application: " + outcome.error);
    if (outcome.stage == RunOutcome::SetupFailed) fatal("Failed to setup app: " + outcome.error);
    std::fflush(nullptr);
    std::_Exit(outcome.exit_code);
}

}  // namespace kalvo::host
