/*
 * Makes a throwaway GLES 2 context with no surface, reads its renderer string and tears it all
 * down on a worker thread. The start function spawns the thread, which passes its text back as a
 * heap string in the thread's return value; the finish function joins the thread and frees that
 * string. A step that fails ends in no value rather than an error.
 */
#include "host/linux/gl_renderer_probe.hpp"

#include <cstring>

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace kalvo::host {

namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER
using GetString = const unsigned char* (*)(unsigned);

// Matches whole space-separated words: EGL_KHR_image inside EGL_KHR_image_base fails the end
// check, and the search goes on one character later. A null list, as from a failed query, counts
// as lacking the extension.
bool has_extension(const char* list, const char* name) {
    if (!list) return false;
    const std::size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name))
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
    return false;
}

std::optional<std::string> renderer_of(EGLDisplay display) {
    if (!has_extension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) return std::nullopt;
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return std::nullopt;
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) return std::nullopt;
    std::optional<std::string> renderer;
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        auto get_string = reinterpret_cast<GetString>(eglGetProcAddress("glGetString"));
        const unsigned char* text = get_string ? get_string(kGlRenderer) : nullptr;
        // Copied while the context is still current, because GL owns the string.
        if (text && *text) renderer = reinterpret_cast<const char*>(text);
        // A context that is still current would only be marked for deletion by the destroy call
        // below.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(display, context);
    return renderer;
}

gpointer probe(gpointer) {
    std::optional<std::string> renderer;
    // Asked without a display, EGL lists its client extensions, which say whether the platform can
    // be requested at all.
    if (has_extension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless")) {
        EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) {
            renderer = renderer_of(display);
            eglTerminate(display);
        }
        eglReleaseThread();
    }
    return renderer ? new std::string(std::move(*renderer)) : nullptr;
}

}  // namespace

GlRendererProbe start_gl_renderer_probe() {
    return GlRendererProbe{g_thread_try_new("gl-renderer", probe, nullptr, nullptr)};
}

std::optional<std::string> finish_gl_renderer_probe(GlRendererProbe& probe) {
    if (!probe.thread) return std::nullopt;
    auto* text = static_cast<std::string*>(g_thread_join(probe.thread));
    probe.thread = nullptr;
    if (!text) return std::nullopt;
    std::string renderer = std::move(*text);
    delete text;
    return renderer;
}

}  // namespace kalvo::host
