// The host's own command groups that the page may query cheaply (app,
// window, webview, resources).
#pragma once

#include "host/service.hpp"

namespace kalvo::host {

void add_builtin_services(ServiceRegistry& registry);

}  // namespace kalvo::host
