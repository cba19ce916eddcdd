// The scripts the host puts into the app's own top frame.
#pragma once

#include <string>
#include <string_view>

namespace kalvo::host {

// Main world: window.__KALVO__ (invoke, upload, listen), talking to the relay
// through messages the top window posts to itself.
std::string bridge_page_script(const std::string& origin);

// Isolated world: the relay between those messages and the host, reached
// through `post_expression`: the platform's script expression for the
// function that posts one message and gives a promise of the reply text
// (null where the host's handler is missing).
std::string bridge_relay_script(const std::string& origin, const std::string& post_expression);

// Main world: window.__KALVO_DEV_BACKEND__, the development build's
// back-end stand-in (`stand_in_origin`), which the page's build-time
// addresses give way to; never put into a production build's page.
std::string stand_in_script(const std::string& origin, const std::string& stand_in_origin);

// Main world: window.__KALVO_MARK_GUARD__, put in by a host whose web view
// draws a right-to-left run that ends in a positioned Arabic mark out of its
// line (WebKitGTK); the page then guards such marks (frontend/ui/mark_guard.ts).
// A web view that draws them right gets no such flag, and the page's texts
// stay as they are.
std::string mark_guard_script(const std::string& origin);

// Main world: the page's root element carries data-paint, how the web view
// paints (`mode`: "gpu", "cpu" or "no-compositing"). Without compositing,
// every frame of an animation is the page's own main thread's work, so the
// page keeps its long-running ones to a few frames a second there.
std::string paint_mode_script(const std::string& origin, std::string_view mode);

// Main world: links meant for a new window (target "_blank", Ctrl or Shift
// held) with an http, https, mailto or tel address go to the system opener.
std::string link_click_script();

}  // namespace kalvo::host
