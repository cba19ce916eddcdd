/*
 * Reads, writes and removes secrets through libsecret's synchronous calls, so the calling thread
 * waits for the store's answer. The three callbacks find an item by the same schema and "key"
 * attribute, and they give back an error text on failure or no value on success. A secret that was
 * found leaves lookup through its `value` parameter instead.
 */
#include "host/linux/token_store_libsecret.hpp"

#include <libsecret/secret.h>

#include "host/linux/gerror_text.hpp"
#include "lib/platform/folders.hpp"

namespace kalvo::linux_host {
namespace {

const SecretSchema* schema() {
    // With SECRET_SCHEMA_NONE the schema name is part of the match, so renaming it would leave
    // tokens already saved unfindable.
    static const SecretSchema value = {
        "om.velmora.morvane.Token",
        SECRET_SCHEMA_NONE,
        {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &value;
}

std::optional<std::string> error_of(const GError* error) {
    if (error == nullptr) return std::nullopt;
    return gerror_text(error, "secret store error");
}

}  // namespace

services::SecretBackend libsecret_backend() {
    services::SecretBackend backend;
    backend.lookup = [](const std::string& key, std::optional<std::string>& value) -> std::optional<std::string> {
        g_autoptr(GError) error = nullptr;
        gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "key", key.c_str(), nullptr);
        // Null without an error means no such item: `value` stays untouched and the lookup still
        // counts as a success.
        if (found != nullptr) {
            if (error == nullptr) value = std::string(found);
            secret_password_free(found);
        }
        return error_of(error);
    };
    backend.store = [](const std::string& key, const std::string& value) -> std::optional<std::string> {
        g_autoptr(GError) error = nullptr;
        const std::string label = std::string(platform::kApplicationId) + ": " + key;
        const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
                                                           nullptr, &error, "key", key.c_str(), nullptr);
        if (auto text = error_of(error)) return text;
        if (!stored) return std::string("the secret store did not keep the value");
        return std::nullopt;
    };
    backend.clear = [](const std::string& key) -> std::optional<std::string> {
        g_autoptr(GError) error = nullptr;
        // The returned flag is ignored because it is also false when nothing matched, so clearing
        // an absent key succeeds.
        secret_password_clear_sync(schema(), nullptr, &error, "key", key.c_str(), nullptr);
        return error_of(error);
    };
    return backend;
}

}  // namespace kalvo::linux_host
