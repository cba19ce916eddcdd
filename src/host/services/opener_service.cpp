/*
 * Answers the page's calls to open an address or reveal paths, using the callbacks of
 * OpenerPlatform. opener_command finds the handler in a constant table and runs it on the caller's
 * thread. A handler checks its arguments before it calls the platform, and replies once on each
 * path, with null for success.
 */
#include "host/services/opener_service.hpp"

#include <vector>

namespace kalvo::services {
namespace {

void open_url(const OpenerPlatform& platform, const nlohmann::json& args, const UrlAllowed& url_allowed,
              const Reply& reply) {
    // contains() has to come before args["url"], because indexing a const json object by a missing
    // key is undefined.
    if (!args.is_object() || !args.contains("url") || !args["url"].is_string()) {
        return reply_error(reply, "open_url needs a url");
    }
    const auto url = args["url"].get<std::string>();
    if (!url_allowed(url)) return reply_error(reply, "Not allowed to open url " + url);
    // Naming the program to run would let the page start any program.
    if (args.contains("with") && !args["with"].is_null()) {
        return reply_error(reply, "opening with a named program is not supported");
    }
    if (auto opened = platform.open(url); !opened) return reply_error(reply, opened.error);
    reply_ok(reply, nullptr);
}

void reveal(const OpenerPlatform& platform, const nlohmann::json& args, const UrlAllowed&, const Reply& reply) {
    std::vector<std::string> paths;
    // A text "path" wins over "paths"; a "path" of another type is passed over and "paths" is
    // tried.
    if (args.is_object() && args.contains("path") && args["path"].is_string()) {
        paths.push_back(args["path"].get<std::string>());
    } else if (args.is_object() && args.contains("paths") && args["paths"].is_array()) {
        for (const auto& path : args["paths"]) {
            if (!path.is_string()) return reply_error(reply, "reveal_item_in_dir needs paths as texts");
            paths.push_back(path.get<std::string>());
        }
    }
    if (paths.empty()) return reply_error(reply, "reveal_item_in_dir needs a path");
    // The first failure ends the loop: if the second of three paths fails, the first stays
    // revealed and the third is not tried.
    for (const auto& path : paths) {
        if (auto shown = platform.reveal(path); !shown) return reply_error(reply, shown.error);
    }
    reply_ok(reply, nullptr);
}

const CommandRow<OpenerHandler> kOpenerCommands[] = {
    {"open_url", open_url},
    {"reveal_item_in_dir", reveal},
};

}  // namespace

std::span<const CommandRow<OpenerHandler>> opener_commands() { return kOpenerCommands; }

bool opener_command(const OpenerPlatform& platform, std::string_view command, const nlohmann::json& args,
                    const UrlAllowed& url_allowed, const Reply& reply) {
    const auto* row = find_command(opener_commands(), command);
    if (row) row->run(platform, args, url_allowed, reply);
    return row != nullptr;
}

}  // namespace kalvo::services
