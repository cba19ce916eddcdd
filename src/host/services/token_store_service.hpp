// The protected token store of the page ("plugin:token-store|get/set/delete"):
// the operating system's secret store, or this process's memory when that
// store cannot be reached. Never a plain file and never page storage; every
// answer says whether the value will outlive the program ("persistent").
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "host/services/command_table.hpp"
#include "host/services/reply.hpp"
#include "host/services/serial_worker.hpp"
#include "lib/result.hpp"

namespace kalvo::services {

// The platform's secret store. Each operation fails with an error text when
// the store could not be used; `lookup` gives no value for a key not stored.
struct SecretBackend {
    std::function<Result<std::optional<std::string>>(const std::string& key)> lookup;
    std::function<Result<void>(const std::string& key, const std::string& value)> store;
    std::function<Result<void>(const std::string& key)> clear;
};

struct TokenStore {
    SecretBackend backend;
    std::mutex mutex;  // guards `memory`
    std::map<std::string, std::string, std::less<>> memory;
    SerialWorker worker;
};

std::shared_ptr<TokenStore> make_token_store(SecretBackend backend);

using TokenStoreHandler = void (*)(const std::shared_ptr<TokenStore>& store, const nlohmann::json& args,
                                   const Reply& reply);

// "get" {key} -> {value: text|null, persistent}; "set" {key, value} ->
// {persistent}; "delete" {key} -> {persistent}.
std::span<const CommandRow<TokenStoreHandler>> token_store_commands();

// Runs the row of `command`; false when there is none (nothing answered).
bool token_store_command(const std::shared_ptr<TokenStore>& store, std::string_view command, const nlohmann::json& args,
                         const Reply& reply);

}  // namespace kalvo::services
