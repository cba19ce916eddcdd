// GIO input streams over the service's bodies: one that serves a transfer's
// bytes as they arrive, and one over slices already there. Neither copies
// the bytes on the way in.
#pragma once

#include <gio/gio.h>

#include <vector>

#include "host/services/body_buffer.hpp"
#include "host/services/body_stream.hpp"

namespace kalvo::host {

// A stream whose reads are answered by `body`: at once when bytes are
// there, else when they arrive. Closing or dropping it lets `body` go.
GInputStream* body_input_stream_new(services::BodyStream body);

// A memory stream over the slices, each one kept alive until read.
GInputStream* slices_input_stream_new(std::vector<services::BodySlice> slices);

}  // namespace kalvo::host
