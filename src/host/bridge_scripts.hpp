// The scripts the host puts into the app's own top frame.
#pragma once

#include <string>

namespace kalvo::host {

// Main world: window.__KALVO__ (invoke, listen), talking to the relay over a
// private MessageChannel.
std::string bridge_page_script(const std::string& origin);

// Isolated world: the relay between that channel and the host's message
// handler, which exists in this world only.
std::string bridge_relay_script(const std::string& origin);

// Main world: links meant for a new window (target "_blank", Ctrl or Shift
// held) with an http, https, mailto or tel address go to the system opener.
std::string link_click_script();

// The name of the isolated world and of its message handler.
inline constexpr const char* kBridgeWorld = "kalvo-bridge";
inline constexpr const char* kBridgeHandler = "kalvo";

}  // namespace kalvo::host
