/*
 * Picks the page's origin and first address by build kind, and tells page addresses from the app's
 * routes under that origin.
 */
#include "host/page_address.hpp"

#include "host/navigation_rules.hpp"
#include "host/service.hpp"

namespace kalvo::host {

std::string page_origin() { return kFromDevServer ? "http://localhost:1420" : app_origin(); }

std::string start_url(const context::ApplicationContext& context) {
    if (kFromDevServer) return context.dev_url.text;
    const auto* main = context::find_window(context, "main");
    return app_url("/" + (main ? main->url : std::string("index.html")));
}

bool is_page_url(const std::string& uri) {
    const std::string origin = page_origin();
    return uri.size() >= origin.size() && uri.compare(0, origin.size(), origin) == 0 &&
           (uri.size() == origin.size() || uri[origin.size()] == '/' || uri[origin.size()] == '?' ||
            uri[origin.size()] == '#') &&
           !is_app_route(uri, origin);
}

}  // namespace kalvo::host
