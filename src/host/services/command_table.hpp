// A service's commands as one table: a row per name the page calls, with
// its handler. The plugin registers the rows as they are, so a command is
// named once in the host, beside its permission in context/permission_tables.cpp.
#pragma once

#include <span>
#include <string_view>

namespace kalvo::services {

template <class Handler>
struct CommandRow {
    std::string_view name;
    Handler run;
};

// The row of `name` (exact bytes), or null.
template <class Handler>
const CommandRow<Handler>* find_command(std::span<const CommandRow<Handler>> table, std::string_view name) {
    for (const auto& row : table)
        if (row.name == name) return &row;
    return nullptr;
}

}  // namespace kalvo::services
