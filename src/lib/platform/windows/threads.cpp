/*
 * Runs a function on a new thread with a stack size of the caller's choice and blocks until it has
 * finished. The name and the function travel by pointer in a Start on the caller's stack, which
 * stays valid only because the caller waits without a time limit.
 */
#include "lib/platform/threads.hpp"

#include <windows.h>

#include "lib/platform/os_error.hpp"
#include "lib/platform/windows/wide.hpp"

namespace kalvo::platform {
namespace {

struct Start {
    const char* name;
    const std::function<void()>* body;
};

// SetThreadDescription came with Windows 10 1607; looked up so that the
// program still starts on older systems, where the thread stays unnamed.
void name_this_thread(const char* name) {
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr) return;
    auto set = reinterpret_cast<SetDescription>(
        reinterpret_cast<void*>(::GetProcAddress(kernel, "SetThreadDescription")));
    if (set != nullptr) set(::GetCurrentThread(), windows::to_wide(name).c_str());
}

DWORD WINAPI thread_main(void* data) {
    const auto* start = static_cast<Start*>(data);
    name_this_thread(start->name);
    (*start->body)();
    return 0;
}

}  // namespace

Result<void> run_on_own_thread(const char* name, std::size_t stack_bytes, const std::function<void()>& body) {
    using R = Result<void>;
    Start start{name, &body};
    // The flag makes stack_bytes the address space reserved for the stack; without it the number
    // would be the memory committed at the start.
    HANDLE thread = ::CreateThread(nullptr, stack_bytes, thread_main, &start, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) return R::fail(last_os_error_text());
    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
    return R::ok();
}

}  // namespace kalvo::platform
