// Raw constant tables behind the permission manifests.
#pragma once

#include <string_view>
#include <vector>

namespace kalvo::context {

struct GroupTable {
    std::string_view group;
    std::vector<std::string_view> commands;          // sorted, snake_case
    std::vector<std::string_view> default_commands;  // the default set, as allow- of these...
    std::vector<std::string_view> default_extra;     // ...or these identifiers as written
};

const std::vector<GroupTable>& group_tables();

}  // namespace kalvo::context
