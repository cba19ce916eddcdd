#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "host/linux/engines/save_dialog_gtk.hpp"
#include "support/child.hpp"

namespace kalvo {
namespace {

// Answers the dialog once it shows (a path typed and Return, or Escape)
// with the save-dialog driver the end-to-end tests use too.
std::future<testing::ChildResult> drive(const std::string& path, bool cancel) {
    return std::async(std::launch::async, [path, cancel] {
        const std::string driver = std::string(KALVO_SOURCE_DIR) + "/tests/support/answer_save_dialog.sh";
        return testing::run_child(cancel ? std::vector<std::string>{"sh", driver, "cancel"}
                                         : std::vector<std::string>{"sh", driver, "type", path},
                                  {}, 90);
    });
}

// The driver ends only once the dialog it answered is gone, so a dialog
// still open when it has ended is one it gave up on: the dialog's loop would
// wait for an answer that never comes. It is cancelled then, so that the case
// fails at once with the driver's output instead of at the deadline.
struct DialogWatch {
    std::future<testing::ChildResult>& driver;
    guint source = 0;

    explicit DialogWatch(std::future<testing::ChildResult>& run) : driver(run) {
        source = g_timeout_add(100, [](gpointer data) -> gboolean {
            auto& watched = *static_cast<std::future<testing::ChildResult>*>(data);
            if (watched.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return G_SOURCE_CONTINUE;
            g_autoptr(GList) windows = gtk_window_list_toplevels();
            for (GList* at = windows; at != nullptr; at = at->next)
                if (GTK_IS_DIALOG(at->data)) gtk_dialog_response(GTK_DIALOG(at->data), GTK_RESPONSE_CANCEL);
            return G_SOURCE_CONTINUE;
        }, &driver);
    }
    DialogWatch(const DialogWatch&) = delete;
    DialogWatch& operator=(const DialogWatch&) = delete;
    ~DialogWatch() { g_source_remove(source); }
};

TEST(SaveDialogScenario, UnderXvfb) {
    if (!testing::in_scenario("SaveDialogScenario.UnderXvfb")) GTEST_SKIP() << "runs inside its scenario";
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    const std::filesystem::path folder = std::getenv("KALVO_SAVE_FOLDER");
    const SaveDialogRequest request{"orders.csv", "Excel CSV", {"csv"}};

    // The driver returns once the dialog's window is gone from the server,
    // which needs the dialog's destruction sent there first.
    auto typed = drive((folder / "export").string(), false);
    {
        DialogWatch watch(typed);
        EXPECT_EQ(host::run_save_dialog(nullptr, request), (folder / "export.csv").string());
    }
    gdk_display_sync(gdk_display_get_default());
    const auto typed_run = typed.get();
    EXPECT_EQ(typed_run.exit_code, 0) << typed_run.output;

    auto escaped = drive("", true);
    {
        DialogWatch watch(escaped);
        EXPECT_EQ(host::run_save_dialog(nullptr, request), std::nullopt);
    }
    gdk_display_sync(gdk_display_get_default());
    const auto escaped_run = escaped.get();
    EXPECT_EQ(escaped_run.exit_code, 0) << escaped_run.output;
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
