/*
 * Turns the setting and the renderer text into a paint mode and the reason for it. A setting that
 * names a mode wins outright; otherwise a software renderer turns compositing off, and a missing
 * or different renderer keeps the GPU. The choice and the forced check share one lowercase lookup,
 * so they agree on which settings count.
 */
#include "host/linux/rendering_choice.hpp"

#include <algorithm>
#include <cctype>

namespace kalvo::host {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // Taken as unsigned char because tolower is undefined for negative values other than EOF.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::optional<RenderingMode> forced_mode(std::string_view setting) {
    if (setting == "gpu") return RenderingMode::Gpu;
    if (setting == "cpu") return RenderingMode::Cpu;
    if (setting == "no-compositing") return RenderingMode::NoCompositing;
    return std::nullopt;
}

}  // namespace

bool is_software_renderer(std::string_view renderer) {
    const std::string text = lower(renderer);
    for (const char* name : {"llvmpipe", "softpipe", "software rasterizer", "swrast"})
        if (text.find(name) != std::string::npos) return true;
    return false;
}

bool rendering_is_forced(const char* setting) { return setting && forced_mode(lower(setting)).has_value(); }

std::string_view rendering_mode_name(RenderingMode mode) {
    switch (mode) {
    case RenderingMode::Gpu: return "gpu";
    case RenderingMode::Cpu: return "cpu";
    case RenderingMode::NoCompositing: return "no-compositing";
    }
    return "gpu";
}

RenderingChoice choose_rendering(const char* setting, const std::optional<std::string>& renderer) {
    std::string note;
    if (setting && *setting) {
        const std::string asked = lower(setting);
        if (auto mode = forced_mode(asked)) return {*mode, "KALVO_RENDERING=" + asked};
        // Kept for whichever reason follows: "fast" without a renderer gives "the GL renderer is
        // unknown; KALVO_RENDERING=fast is not auto, ...".
        if (asked != "auto") note = "; KALVO_RENDERING=" + std::string(setting) + " is not auto, gpu, cpu or no-compositing";
    }
    if (!renderer) return {RenderingMode::Gpu, "the GL renderer is unknown" + note};
    if (is_software_renderer(*renderer))
        return {RenderingMode::NoCompositing, "GL renderer \"" + *renderer + "\" is a software one" + note};
    return {RenderingMode::Gpu, "GL renderer \"" + *renderer + "\"" + note};
}

}  // namespace kalvo::host
