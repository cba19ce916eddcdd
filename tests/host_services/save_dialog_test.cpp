#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "host/linux/save_dialog_gtk.hpp"
#include "support/child.hpp"

namespace kalvo {
namespace {

// Types into the dialog once it shows: a path and Return, or Escape. GTK
// closes the dialog on the last key's press, so xdotool may find the window
// gone when it sends the release: BadWindow there is no fault (a key that
// never arrived shows as a dialog that does not answer).
std::future<testing::ChildResult> drive(const std::string& keys_or_path, bool cancel) {
    return std::async(std::launch::async, [keys_or_path, cancel] {
        const std::string window = "$(xdotool search --sync --onlyvisible --name '^Save As$' | head -n1)";
        const std::string action = cancel ? "last Escape"
                                          : "xdotool key --window \"$w\" ctrl+a && xdotool type --delay 5 --window \"$w\" \"$1\" && "
                                            "sleep 0.3 && last Return";
        const std::string last =
            "last() { out=$(xdotool key --window \"$w\" \"$1\" 2>&1) || case $out in *BadWindow*) ;; *) echo \"$out\" >&2; return 1;; esac; }\n";
        return testing::run_child({"sh", "-c", last + "w=" + window + " && xdotool windowfocus --sync \"$w\" && " + action, "sh",
                                   keys_or_path},
                                  {}, 60);
    });
}

TEST(SaveDialogScenario, UnderXvfb) {
    if (!testing::in_scenario("SaveDialogScenario.UnderXvfb")) GTEST_SKIP() << "runs inside its scenario";
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    const std::filesystem::path folder = std::getenv("KALVO_SAVE_FOLDER");
    const SaveDialogRequest request{"orders.csv", "Excel CSV", {"csv"}};

    auto typed = drive((folder / "export").string(), false);
    EXPECT_EQ(linux_host::run_save_dialog(nullptr, request), (folder / "export.csv").string());
    EXPECT_EQ(typed.get().exit_code, 0);
    // The first dialog's window must be gone from the server before the
    // next search, or it could find the window being destroyed.
    gdk_display_sync(gdk_display_get_default());

    auto escaped = drive("", true);
    EXPECT_EQ(linux_host::run_save_dialog(nullptr, request), std::nullopt);
    EXPECT_EQ(escaped.get().exit_code, 0);
}

TEST(SaveDialog, ChoosesAPathOrCancelsUnderXvfb) {
    const auto folder = std::filesystem::temp_directory_path() / ("kalvo-save-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // Xvfb picks a free display itself and names it on descriptor 5.
    const std::string xvfb =
        "Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>\"$KALVO_SAVE_FOLDER/display\" 2>/dev/null &\n"
        "while [ ! -s \"$KALVO_SAVE_FOLDER/display\" ]; do sleep 0.05; done\n"
        "export DISPLAY=:$(cat \"$KALVO_SAVE_FOLDER/display\")";
    auto run = testing::run_scenario("SaveDialogScenario.UnderXvfb", xvfb,
                                     {{"KALVO_SAVE_FOLDER", folder.string()}, {"HOME", folder.string()},
                                      {"XDG_CONFIG_HOME", (folder / "config").string()}, {"GTK_A11Y", "none"}, {"NO_AT_BRIDGE", "1"}});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace kalvo
