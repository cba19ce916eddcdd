// Owns one Windows handle; closes it when dropped.
#pragma once

#include <windows.h>

#include <utility>

namespace kalvo::platform::windows {

// Null stands for no handle. Copying is deleted and moving empties the source, so a handle has one
// owner and is closed once.
class OwnedHandle {
public:
    OwnedHandle() = default;
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, not null; folding it into null lets the
    // bool test catch both.
    explicit OwnedHandle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        // Otherwise a self-move would close the handle and leave the object empty.
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() { reset(); }

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    void reset() {
        if (handle_ != nullptr) ::CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
};

}  // namespace kalvo::platform::windows
