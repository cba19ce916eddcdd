/*
 * Checks how a painting mode is chosen from the KALVO_RENDERING setting and the name of the GL
 * renderer. A setting that names a mode wins; otherwise a software renderer leads to
 * NoCompositing, and a hardware or unknown one to Gpu. choose_rendering also gives the reason, and
 * rendering_is_forced tells beforehand whether the renderer matters at all. Both inputs are plain
 * arguments, so the tests need neither a GPU nor a changed environment.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "host/linux/rendering_choice.hpp"

using namespace kalvo::host;

namespace {

struct Case {
    const char* setting;  // KALVO_RENDERING, null when unset
    // No value when the renderer could not be found out.
    std::optional<std::string> renderer;
    RenderingMode mode;
};

}  // namespace

TEST(RenderingChoice, SoftwareRenderersPaintWithoutCompositingAndTheSettingOverrides) {
    const std::string llvmpipe = "llvmpipe (LLVM 15.0.6, 256 bits)";
    // LLVM in a name proves nothing, as the AMD row has it too and is a GPU. The zink row carries
    // llvmpipe inside its brackets, so looking at the start of the name is not enough. Letter case
    // in the setting does not matter, and Cpu comes from the setting alone.
    const Case cases[] = {
        {nullptr, llvmpipe, RenderingMode::NoCompositing},
        {nullptr, std::string("softpipe"), RenderingMode::NoCompositing},
        {nullptr, std::string("Software Rasterizer"), RenderingMode::NoCompositing},
        {nullptr, std::string("zink (llvmpipe (LLVM 15.0.6, 256 bits))"), RenderingMode::NoCompositing},
        {nullptr, std::string("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"), RenderingMode::Gpu},
        {nullptr, std::string("AMD Radeon RX 560 Series (polaris11, LLVM 15.0.6, DRM 3.49, 6.1.0)"), RenderingMode::Gpu},
        {nullptr, std::string("NVIDIA GeForce GTX 1650/PCIe/SSE2"), RenderingMode::Gpu},
        {nullptr, std::string("virgl (Mesa Intel(R) Xe Graphics)"), RenderingMode::Gpu},
        {nullptr, std::nullopt, RenderingMode::Gpu},  // not found out: WebKit's default
        {"", llvmpipe, RenderingMode::NoCompositing},
        {"auto", llvmpipe, RenderingMode::NoCompositing},
        {"AUTO", std::string("NVIDIA GeForce GTX 1650/PCIe/SSE2"), RenderingMode::Gpu},
        {"gpu", llvmpipe, RenderingMode::Gpu},
        {"cpu", llvmpipe, RenderingMode::Cpu},
        {"cpu", std::string("NVIDIA GeForce GTX 1650/PCIe/SSE2"), RenderingMode::Cpu},
        {"no-compositing", std::nullopt, RenderingMode::NoCompositing},
        {"No-Compositing", std::string("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"), RenderingMode::NoCompositing},
        {"fast", llvmpipe, RenderingMode::NoCompositing},  // not a mode: decided as auto
        {"fast", std::nullopt, RenderingMode::Gpu},
    };
    for (const auto& c : cases) {
        const auto choice = choose_rendering(c.setting, c.renderer);
        EXPECT_EQ(choice.mode, c.mode) << (c.setting ? c.setting : "(unset)") << " / " << c.renderer.value_or("(unknown)");
    }
}

TEST(RenderingChoice, TheReasonNamesWhatDecided) {
    EXPECT_EQ(choose_rendering("cpu", std::nullopt).reason, "KALVO_RENDERING=cpu");
    EXPECT_EQ(choose_rendering(nullptr, std::string("softpipe")).reason, "GL renderer \"softpipe\" is a software one");
    EXPECT_EQ(choose_rendering(nullptr, std::nullopt).reason, "the GL renderer is unknown");
    // Searched and not compared whole, as the notice about the setting need not be all of the
    // reason.
    const auto ignored = choose_rendering("fast", std::string("softpipe")).reason;
    EXPECT_NE(ignored.find("KALVO_RENDERING=fast is not auto, gpu, cpu or no-compositing"), std::string::npos) << ignored;
    EXPECT_EQ(rendering_mode_name(RenderingMode::NoCompositing), "no-compositing");
}

TEST(RenderingChoice, OnlyANamedModeSkipsAskingForTheRenderer) {
    for (const char* forced : {"gpu", "cpu", "no-compositing", "GPU"}) EXPECT_TRUE(rendering_is_forced(forced)) << forced;
    // fast names no mode, so the renderer must still be asked: in the table above, fast gives
    // different modes with llvmpipe and with no renderer.
    for (const char* open : {"auto", "", "fast"}) EXPECT_FALSE(rendering_is_forced(open)) << open;
    EXPECT_FALSE(rendering_is_forced(nullptr));
}
