// A GIO input stream over a response body of the HTTP service: it serves the
// transfer's bytes as they arrive, copied once into the reader's buffer.
#pragma once

#include <gio/gio.h>

#include "host/services/body_stream.hpp"

namespace kalvo::host {

// A stream whose reads are answered by `body`: at once when bytes are
// there, else when they arrive. Closing or dropping it lets `body` go.
GInputStream* body_input_stream_new(services::BodyStream body);

}  // namespace kalvo::host
