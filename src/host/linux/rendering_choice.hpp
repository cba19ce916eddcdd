// How the web view paints: on the GPU (WebKit's default), with Skia on the
// CPU, or without accelerated compositing at all. On a machine without a GPU
// the GL "renderer" is Mesa's software one, and GPU painting there means
// compiling and running shaders on the CPU: the page is painted without
// compositing instead. KALVO_RENDERING=auto|gpu|cpu|no-compositing overrides
// the choice.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kalvo::host {

enum class RenderingMode { Gpu, Cpu, NoCompositing };

struct RenderingChoice {
    RenderingMode mode = RenderingMode::Gpu;
    std::string reason;  // for the log line, e.g. "GL renderer \"llvmpipe ...\" is a software one"
};

// Mesa's software rasterisers (llvmpipe, softpipe, the old swrast), also
// under zink, by the GL_RENDERER text.
bool is_software_renderer(std::string_view renderer);

// `setting` is the KALVO_RENDERING value (null when unset); `renderer` the
// GL_RENDERER text, none when it could not be found out. An unknown setting
// is ignored (and said so in the reason); an unknown renderer keeps the
// default.
RenderingChoice choose_rendering(const char* setting, const std::optional<std::string>& renderer);

// True when the setting names a mode, so the renderer need not be asked.
bool rendering_is_forced(const char* setting);

std::string_view rendering_mode_name(RenderingMode mode);

}  // namespace kalvo::host
