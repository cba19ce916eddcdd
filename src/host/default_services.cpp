// Empty defaults of the service adders and desktop hooks: the host-services
// code replaces each with its own definition. Until then the service's
// granted commands answer that they are not available.
#include "host/service.hpp"

namespace kalvo::host {

__attribute__((weak)) void add_http_service(ServiceRegistry&) {}
__attribute__((weak)) void add_opener_service(ServiceRegistry&) {}
__attribute__((weak)) void add_process_service(ServiceRegistry&) {}
__attribute__((weak)) void add_notification_service(ServiceRegistry&) {}
__attribute__((weak)) void add_token_store_service(ServiceRegistry&) {}

__attribute__((weak)) std::optional<std::string> show_save_dialog(HostWindow*, const SaveDialogRequest&) {
    return std::nullopt;
}

__attribute__((weak)) std::optional<std::string> open_with_default_program(const std::string&) {
    return std::string("no program to open files with is available");
}

}  // namespace kalvo::host
