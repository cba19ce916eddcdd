#include "host/linux/engines/token_store_libsecret.hpp"

#include <libsecret/secret.h>

#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "host/linux/engines/gerror_text.hpp"
#include "host/platform.hpp"
#include "lib/platform/folders.hpp"

namespace kalvo::host {
namespace {

constexpr const char* kLocked = "the secret store is locked";

const SecretSchema* schema() {
    static const SecretSchema value = {
        "om.velmora.morvane.Token",
        SECRET_SCHEMA_NONE,
        {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &value;
}

// Cancels one operation on the secret store when its time is up: a store
// that never answers (a hung daemon, a prompt nobody sees) must not hold the
// page's calls, which wait behind it.
class CallDeadline {
public:
    explicit CallDeadline(std::chrono::milliseconds limit) : cancellable_(g_cancellable_new()) {
        watcher_ = std::thread([this, limit] {
            std::unique_lock lock(mutex_);
            if (!wake_.wait_for(lock, limit, [this] { return done_; })) g_cancellable_cancel(cancellable_);
        });
    }
    CallDeadline(const CallDeadline&) = delete;
    CallDeadline& operator=(const CallDeadline&) = delete;
    ~CallDeadline() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        watcher_.join();
        g_object_unref(cancellable_);
    }
    GCancellable* cancellable() const { return cancellable_; }

private:
    GCancellable* cancellable_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread watcher_;
};

// A call's outcome from the error it left (none: it went well).
Result<void> outcome_of(const GError* error) {
    if (error == nullptr) return Result<void>::ok();
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        return Result<void>::fail("the secret store did not answer in time");
    return Result<void>::fail(gerror_text(error, "secret store error"));
}

struct ItemList {
    GList* items = nullptr;
    ItemList() = default;
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;
    ~ItemList() { g_list_free_full(items, g_object_unref); }
};

// The service, or null and the error text in `failure`.
SecretService* service_or(std::string& failure, GCancellable* cancellable) {
    g_autoptr(GError) error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable, &error);
    if (service == nullptr) failure = error != nullptr ? outcome_of(error).error : "the secret store cannot be reached";
    return service;
}

// Unlocks `paths` (collections or items) when the store can do so without
// asking anyone: a keyring without a password reports itself locked until
// its first use and opens at once. One that would show a prompt gets the
// prompt dismissed, never shown and never waited for: nobody may be at the
// screen, and the page's calls wait behind this one. True when all opened.
bool unlock_without_prompt(SecretService* service, const std::vector<std::string>& paths, GCancellable* cancellable) {
    if (paths.empty()) return true;
    std::vector<const char*> objects;
    for (const auto& path : paths) objects.push_back(path.c_str());
    g_autoptr(GError) error = nullptr;
    // The Secret Service's own Unlock, on the service's proxy: libsecret's
    // unlock calls would go on to perform the prompt.
    g_autoptr(GVariant) reply = g_dbus_proxy_call_sync(
        G_DBUS_PROXY(service), "Unlock",
        g_variant_new("(@ao)", g_variant_new_objv(objects.data(), static_cast<gssize>(objects.size()))),
        G_DBUS_CALL_FLAGS_NONE, -1, cancellable, &error);
    if (reply == nullptr) return false;
    g_autoptr(GVariant) unlocked = nullptr;
    const char* prompt = nullptr;
    g_variant_get(reply, "(@ao&o)", &unlocked, &prompt);
    if (std::string_view(prompt) != "/") {
        g_autoptr(GVariant) dismissed = g_dbus_connection_call_sync(
            g_dbus_proxy_get_connection(G_DBUS_PROXY(service)), g_dbus_proxy_get_name(G_DBUS_PROXY(service)), prompt,
            "org.freedesktop.Secret.Prompt", "Dismiss", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, cancellable, nullptr);
        return false;
    }
    return g_variant_n_children(unlocked) >= paths.size();
}

Result<void> find_items(SecretService* service, const std::string& key, SecretSearchFlags flags,
                        GCancellable* cancellable, ItemList& found) {
    g_autoptr(GError) error = nullptr;
    GHashTable* attributes = secret_attributes_build(schema(), "key", key.c_str(), nullptr);
    found.items = secret_service_search_sync(service, schema(), attributes, flags, cancellable, &error);
    g_hash_table_unref(attributes);
    return outcome_of(error);
}

std::vector<std::string> locked_items(const ItemList& found) {
    std::vector<std::string> paths;
    for (GList* at = found.items; at != nullptr; at = at->next) {
        auto* item = static_cast<SecretItem*>(at->data);
        if (secret_item_get_locked(item)) paths.emplace_back(g_dbus_proxy_get_object_path(G_DBUS_PROXY(item)));
    }
    return paths;
}

// The items stored under `key`; locked ones are unlocked first where that
// needs no prompt (and then searched for again, to be read as unlocked).
Result<void> find_open_items(SecretService* service, const std::string& key, SecretSearchFlags flags,
                             GCancellable* cancellable, ItemList& found) {
    if (auto searched = find_items(service, key, flags, cancellable, found); !searched) return searched;
    const auto locked = locked_items(found);
    if (locked.empty() || !unlock_without_prompt(service, locked, cancellable)) return Result<void>::ok();
    ItemList again;
    if (auto searched = find_items(service, key, flags, cancellable, again); !searched) return searched;
    std::swap(found.items, again.items);
    return Result<void>::ok();
}

// New values go to the default collection; a locked one that cannot be
// opened without a prompt may hide its items from a search.
Result<void> default_collection_open(SecretService* service, GCancellable* cancellable) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(SecretCollection) collection =
        secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable, &error);
    if (auto found = outcome_of(error); !found) return found;
    if (collection == nullptr || !secret_collection_get_locked(collection)) return Result<void>::ok();
    const std::string path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection));
    if (unlock_without_prompt(service, {path}, cancellable)) return Result<void>::ok();
    return Result<void>::fail(kLocked);
}

}  // namespace

services::SecretBackend libsecret_backend(std::chrono::milliseconds limit) {
    services::SecretBackend backend;
    // A value that stays locked is not "no value": the store cannot be used this run.
    backend.lookup = [limit](const std::string& key) -> Result<std::optional<std::string>> {
        using R = Result<std::optional<std::string>>;
        CallDeadline deadline(limit);
        std::string failure;
        g_autoptr(SecretService) service = service_or(failure, deadline.cancellable());
        if (!service) return R::fail(std::move(failure));
        ItemList found;
        const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS);
        if (auto searched = find_open_items(service, key, flags, deadline.cancellable(), found); !searched)
            return R::fail(std::move(searched.error));
        std::optional<std::string> value;
        bool locked = false;
        for (GList* at = found.items; at != nullptr; at = at->next) {
            auto* item = static_cast<SecretItem*>(at->data);
            if (secret_item_get_locked(item)) {
                locked = true;
                continue;
            }
            SecretValue* secret = secret_item_get_secret(item);
            const char* text = secret != nullptr ? secret_value_get_text(secret) : nullptr;
            if (text != nullptr && !value) value = std::string(text);
            if (secret != nullptr) secret_value_unref(secret);
        }
        if (value) return R::ok(std::move(value));
        if (locked) return R::fail(kLocked);
        if (auto open = default_collection_open(service, deadline.cancellable()); !open) return R::fail(std::move(open.error));
        return R::ok(std::nullopt);
    };
    backend.store = [limit](const std::string& key, const std::string& value) -> Result<void> {
        CallDeadline deadline(limit);
        std::string failure;
        g_autoptr(SecretService) service = service_or(failure, deadline.cancellable());
        if (!service) return Result<void>::fail(std::move(failure));
        if (auto open = default_collection_open(service, deadline.cancellable()); !open) return open;
        g_autoptr(GError) error = nullptr;
        // Built by appending: GCC 12 takes the operator+ chain here for an
        // out-of-bounds copy (a false -Warray-bounds) in some inlining contexts.
        std::string label = platform::kApplicationId;
        label.append(": ").append(key);
        const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
                                                           deadline.cancellable(), &error, "key", key.c_str(), nullptr);
        if (auto kept = outcome_of(error); !kept) return kept;
        if (!stored) return Result<void>::fail("the secret store did not keep the value");
        return Result<void>::ok();
    };
    backend.clear = [limit](const std::string& key) -> Result<void> {
        CallDeadline deadline(limit);
        std::string failure;
        g_autoptr(SecretService) service = service_or(failure, deadline.cancellable());
        if (!service) return Result<void>::fail(std::move(failure));
        ItemList found;
        if (auto searched = find_open_items(service, key, SECRET_SEARCH_ALL, deadline.cancellable(), found); !searched)
            return searched;
        bool locked = false;
        for (GList* at = found.items; at != nullptr; at = at->next) {
            auto* item = static_cast<SecretItem*>(at->data);
            if (secret_item_get_locked(item)) {
                locked = true;
                continue;
            }
            g_autoptr(GError) error = nullptr;
            secret_item_delete_sync(item, deadline.cancellable(), &error);
            if (auto deleted = outcome_of(error); !deleted) return deleted;
        }
        if (locked) return Result<void>::fail(kLocked);
        // A locked collection may hold the value without showing it.
        return default_collection_open(service, deadline.cancellable());
    };
    return backend;
}

services::SecretBackend secret_store() { return libsecret_backend(); }

}  // namespace kalvo::host
