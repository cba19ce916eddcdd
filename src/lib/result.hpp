// The one result type of the native side: a value, or the text of what went
// wrong (the texts are the system's own and travel as they are, up to the
// answer of a call).
//
// Usage: `Result<Value> r = json::parse(text); if (!r) return
// Result<X>::fail(std::move(r.error)); use(*r);`. The void form,
// `Result<void>`, is the answer of a step that gives nothing back:
// `Result<void>::ok()` or `Result<void>::fail(text)`, tested the same way.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace kalvo {

template <class T>
struct Result {
    std::optional<T> value;
    std::string error;

    static Result ok(T v) { return Result{std::move(v), {}}; }
    static Result fail(std::string text) { return Result{std::nullopt, std::move(text)}; }
    explicit operator bool() const { return value.has_value(); }
    T& operator*() { return *value; }
    const T& operator*() const { return *value; }
    T* operator->() { return &*value; }
    const T* operator->() const { return &*value; }
};

template <>
struct Result<void> {
    bool failed = false;
    std::string error;

    static Result ok() { return Result{}; }
    static Result fail(std::string text) { return Result{true, std::move(text)}; }
    explicit operator bool() const { return !failed; }
};

}  // namespace kalvo
