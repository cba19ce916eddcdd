/*
 * Runs a callable on a new pthread with a chosen stack size and blocks until it returns; the start
 * record and the callable stay with the caller and are only borrowed, which the join makes
 * possible.
 */
#include "lib/platform/threads.hpp"

#include <pthread.h>

#include <cstring>

namespace kalvo::platform {
namespace {

struct Start {
    const char* name;
    const std::function<void()>* body;
};

void* thread_main(void* data) {
    const auto* start = static_cast<Start*>(data);
    char name[16] = {};  // Linux thread names hold 15 characters
    // The last byte stays zero, so a longer name is cut; pthread_setname_np would refuse it whole
    // with ERANGE.
    std::strncpy(name, start->name, sizeof name - 1);
    pthread_setname_np(pthread_self(), name);
    (*start->body)();
    return nullptr;
}

}  // namespace

Result<void> run_on_own_thread(const char* name, std::size_t stack_bytes, const std::function<void()>& body) {
    using R = Result<void>;
    Start start{name, &body};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stack_bytes);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, thread_main, &start);
    pthread_attr_destroy(&attr);
    if (rc != 0) return R::fail(std::string(std::strerror(rc)));
    pthread_join(thread, nullptr);
    return R::ok();
}

}  // namespace kalvo::platform
