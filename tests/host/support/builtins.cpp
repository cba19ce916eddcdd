/*
 * Fills a registry with the built-in services and the updater service.
 */
#include "host/builtin_services.hpp"

void add_builtin_services_for_test(kalvo::host::ServiceRegistry& registry) {
    kalvo::host::add_builtin_services(registry);
    kalvo::host::add_updater_service(registry);
}
