// The permission tables as the program builds them, built once per test run.
#pragma once

#include "context/permissions.hpp"

inline const kalvo::context::Permissions& perms() {
    static const kalvo::context::Permissions p = kalvo::context::build_permissions();
    return p;
}
