// Where the page comes from: the app's own scheme, or the front end's
// development server in development builds.
#pragma once

#include <string>

#include "context/app_context.hpp"

namespace kalvo::host {

// Whether this build loads the page from the development server.
#ifdef KALVO_DEV_URL
inline constexpr bool kFromDevServer = true;
#else
inline constexpr bool kFromDevServer = false;
#endif

// The origin the bridge serves.
std::string page_origin();

// The address the window loads first.
std::string start_url(const context::ApplicationContext& context);

// True for an address of the page origin that is a page (not one of the
// app's routes).
bool is_page_url(const std::string& uri);

}  // namespace kalvo::host
