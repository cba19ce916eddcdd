// Which GL renderer WebKit's web process would paint with, found out on a
// thread of its own so that the toolkit's start-up runs meanwhile.
#pragma once

#include <optional>
#include <string>

#include <glib.h>

namespace kalvo::host {

struct GlRendererProbe {
    GThread* thread = nullptr;  // null: the probe could not start
};

// Starts asking EGL (Mesa's display without a window system, the one the
// web process falls back to) for a GLES context's GL_RENDERER.
GlRendererProbe start_gl_renderer_probe();

// Waits for the probe; no value when EGL gave no answer.
std::optional<std::string> finish_gl_renderer_probe(GlRendererProbe& probe);

}  // namespace kalvo::host
