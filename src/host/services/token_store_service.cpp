/*
 * Keeps the page's tokens in a secret backend, with a map in memory as the fallback when a write
 * there fails. token_store_command picks a run_ handler, which checks the texts on the caller's
 * thread and answers a bad one at once. Otherwise it posts a job to the store's worker, which does
 * the backend work and replies. As one thread runs the jobs in order, a get posted after a set
 * sees its outcome.
 */
#include "host/services/token_store_service.hpp"

namespace kalvo::services {
namespace {

constexpr size_t kMaxKey = 256;
constexpr size_t kMaxValue = 64 * 1024;

Result<std::string> read_text(const nlohmann::json& args, const char* name, size_t limit) {
    using R = Result<std::string>;
    if (!args.is_object() || !args.contains(name) || !args[name].is_string()) {
        return R::fail(std::string("token store: missing text `") + name + "`");
    }
    auto text = args[name].get<std::string>();
    // The limit counts bytes, not characters, and is inclusive: a key of 256 bytes passes, one of
    // 257 is refused.
    if (text.size() > limit) return R::fail(std::string("token store: `") + name + "` is too long");
    // Only the key must be non-empty; an empty value can be stored.
    if (std::string_view(name) == "key" && text.empty()) return R::fail("token store: empty key");
    return R::ok(std::move(text));
}

void get(TokenStore& store, const std::string& key, const Reply& reply) {
    {
        // A value kept in memory while the secret store was out of reach is
        // the newest one.
        std::lock_guard lock(store.mutex);
        if (auto it = store.memory.find(key); it != store.memory.end()) {
            return reply_ok(reply, {{"value", it->second}, {"persistent", false}});
        }
    }
    const auto value = store.backend.lookup(key);
    // A failed lookup is not answered as an error: null with persistent false means the backend
    // failed, null with persistent true that it holds no such key.
    if (!value) return reply_ok(reply, {{"value", nullptr}, {"persistent", false}});
    reply_ok(reply, {{"value", *value ? nlohmann::json(**value) : nlohmann::json(nullptr)}, {"persistent", true}});
}

void set(TokenStore& store, const std::string& key, const std::string& value, const Reply& reply) {
    // The backend is called before the lock is taken, since the mutex guards only the map.
    const bool saved = static_cast<bool>(store.backend.store(key, value));
    std::lock_guard lock(store.mutex);
    if (saved) {
        // An older copy left in memory would hide the value just saved, because get looks there
        // first.
        store.memory.erase(key);
    } else {
        store.memory[key] = value;
    }
    reply_ok(reply, {{"persistent", saved}});
}

void remove(TokenStore& store, const std::string& key, const Reply& reply) {
    {
        std::lock_guard lock(store.mutex);
        store.memory.erase(key);
    }
    // The copy in memory is gone either way; "persistent" tells whether the backend cleared its
    // own.
    const bool cleared = static_cast<bool>(store.backend.clear(key));
    reply_ok(reply, {{"persistent", cleared}});
}

// The texts are checked at once; the store is used on the store's own thread.
void run_get(const std::shared_ptr<TokenStore>& store, const nlohmann::json& args, const Reply& reply) {
    auto key = read_text(args, "key", kMaxKey);
    if (!key) return reply_error(reply, key.error);
    // The job owns its key and reply and shares the store, so all three outlive this call.
    store->worker.post([store, key = std::move(*key), reply] { get(*store, key, reply); });
}

void run_set(const std::shared_ptr<TokenStore>& store, const nlohmann::json& args, const Reply& reply) {
    auto key = read_text(args, "key", kMaxKey);
    if (!key) return reply_error(reply, key.error);
    auto value = read_text(args, "value", kMaxValue);
    if (!value) return reply_error(reply, value.error);
    store->worker.post([store, key = std::move(*key), value = std::move(*value), reply] { set(*store, key, value, reply); });
}

void run_delete(const std::shared_ptr<TokenStore>& store, const nlohmann::json& args, const Reply& reply) {
    auto key = read_text(args, "key", kMaxKey);
    if (!key) return reply_error(reply, key.error);
    store->worker.post([store, key = std::move(*key), reply] { remove(*store, key, reply); });
}

const CommandRow<TokenStoreHandler> kTokenStoreCommands[] = {
    {"get", run_get},
    {"set", run_set},
    {"delete", run_delete},
};

}  // namespace

std::span<const CommandRow<TokenStoreHandler>> token_store_commands() { return kTokenStoreCommands; }

std::shared_ptr<TokenStore> make_token_store(SecretBackend backend) {
    auto store = std::make_shared<TokenStore>();
    store->backend = std::move(backend);
    return store;
}

bool token_store_command(const std::shared_ptr<TokenStore>& store, std::string_view command, const nlohmann::json& args,
                         const Reply& reply) {
    const auto* row = find_command(token_store_commands(), command);
    if (row) row->run(store, args, reply);
    return row != nullptr;
}

}  // namespace kalvo::services
