// Which addresses the window's frames may load, as plain rules on texts.
#pragma once

#include <string>

namespace kalvo::host {

// The scheme of `uri`, lower-cased ("" when it has none).
std::string scheme_of(const std::string& uri);

// True for the app's own routes ("/__kalvo/...") under `origin`: they answer
// the page's fetches and are never a page to show.
bool is_app_route(const std::string& uri, const std::string& origin);

// What a frame's navigation to `uri` may do. Frames inside the page (a
// receipt, a PDF, a map) may load web and in-page addresses; any other scheme
// (tel:, mailto:, file:, ...) is never loaded and never handed to another
// program from here: the app's own links reach the opener through the page's
// link-click handling, which sees only the operator's clicks in the page.
bool frame_may_load(const std::string& uri, bool is_app_page);

// Whether a request for a new window may go to the opener: web addresses
// only, so that no frame starts a mail or telephone program by script.
bool new_window_may_open(const std::string& uri);

}  // namespace kalvo::host
