// The commands end to end through tools/dispatch, as the page would call them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/run_tool.hpp"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::run_dispatch_tool;

// Each run starts a new tool process, so only files under scratch carry over from one run to the
// next; nothing held in memory does.
class Harness : public ::testing::Test {
protected:
    void SetUp() override {
        scratch = testing::make_scratch_folder();
        fs::create_directories(scratch / "bin");
        // The scratch bin folder comes first so that a fake tool placed there wins over an
        // installed one. The empty PRINT_WORKER_PATH removes any value inherited from the
        // developer's shell.
        env = {{"XDG_DATA_HOME", (scratch / "data").string()},
               {"PATH", (scratch / "bin").string() + ":/usr/bin:/bin"},
               {"PRINT_WORKER_PATH", ""}};
    }
    void TearDown() override { fs::remove_all(scratch); }

    testing::ToolRun run(const std::string& input, const std::vector<std::string>& arguments = {}) {
        return run_dispatch_tool(arguments, input, env, scratch);
    }
    fs::path app_folder() const { return scratch / "data" / "om.velmora.morvane"; }

    // A stand-in for the registry tool: answers `values` (name -> data) in the
    // tool's own layout and fails for any other name.
    void fake_registry(const std::map<std::string, std::string>& values) {
        // The script accepts only the exact query for this registry key and exits with 9
        // otherwise, so a change in how the command asks shows up as a missing value. The fourth
        // argument is the value's name. Backslashes are doubled once for C++ and again for the
        // shell's printf. The data lands in a quoted printf format, so keep percent signs and
        // single quotes out of it.
        std::string script = "#!/bin/sh\n[ \"$1 $2 $3\" = 'query HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion /v' ] || exit 9\n"
                             "case \"$4\" in\n";
        for (const auto& [name, data] : values) {
            script += name + ") printf '\\r\\nHKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\r\\n    " +
                      name + "    REG_SZ    " + data + "\\r\\n\\r\\n' ;;\n";
        }
        script += "*) echo 'ERROR: The system was unable to find the specified registry key or value.' >&2; exit 1 ;;\nesac\n";
        // The file is written whole each time, so values of an earlier case are gone.
        testing::write_file(scratch / "bin" / "reg", script);
        ::chmod((scratch / "bin" / "reg").c_str(), 0755);
    }

    fs::path scratch;
    std::map<std::string, std::string> env;
};

TEST_F(Harness, OsLabelFromTheRegistryTool) {
    // The build number picks the family: 22631 reads as Windows 11, 19045 as Windows 10, and 9600
    // gives no family number, only the build in brackets. DisplayVersion wins over ReleaseId when
    // both are there. Any value may be missing, down to the bare word Windows.
    const struct {
        std::map<std::string, std::string> values;
        std::string label;
    } cases[] = {
        {{{"CurrentBuildNumber", "22631"}, {"DisplayVersion", "23H2"}}, "Windows 11 23H2 (22631)"},
        {{{"CurrentBuildNumber", "19045"}, {"ReleaseId", "2009"}}, "Windows 10 2009 (19045)"},
        {{{"CurrentBuildNumber", "19045"}, {"DisplayVersion", "22H2"}, {"ReleaseId", "2009"}}, "Windows 10 22H2 (19045)"},
        {{{"CurrentBuildNumber", "9600"}}, "Windows (9600)"},
        {{{"DisplayVersion", "23H2"}}, "Windows 23H2"},
        {{}, "Windows"},
    };
    for (const auto& c : cases) {
        fake_registry(c.values);
        // Two requests in one process check that a repeated question gets the same label, and that
        // arguments are ignored here as well.
        const auto result = run("{\"cmd\":\"os_label\"}\n{\"cmd\":\"os_label\",\"args\":{\"any\":1}}\n");
        EXPECT_EQ(result.lines, (std::vector<std::string>{"{\"ok\":\"" + c.label + "\"}", "{\"ok\":\"" + c.label + "\"}"}));
    }
    fs::remove(scratch / "bin" / "reg");  // no tool at all
    EXPECT_EQ(run("{\"cmd\":\"os_label\"}\n").lines, std::vector<std::string>{"{\"ok\":\"Windows\"}"});
}

// A failing line must not stop the ones after it: one success, three kinds of refusal and a line
// that is not JSON give five answers in the same order. A request without `args` is treated like
// an empty object, so it reports a missing key and not a byte payload. The exit code stays 0,
// since errors are reported only in the answers.
TEST_F(Harness, AnswersEveryLineInOrder) {
    const auto result = run(
        "{\"cmd\":\"write_temp_file\",\"args\":{\"fileName\":\"kalvo_7f3-a.pdf\",\"bytes\":[37,80,68,70]}}\n"
        "{\"cmd\":\"write_temp_file\",\"args\":{\"fileName\":\"x.pdf\",\"bytes\":[1,256]}}\n"
        "{\"cmd\":\"Write_temp_file\",\"args\":{}}\n"
        "{\"cmd\":\"write_temp_file\"}\n"
        "not json\n");
    ASSERT_EQ(result.lines.size(), 5u);
    EXPECT_EQ(result.lines[0], "{\"ok\":\"" + (app_folder() / "print-jobs" / "kalvo_7f3-a.pdf").string() + "\"}");
    EXPECT_EQ(read_file(app_folder() / "print-jobs" / "kalvo_7f3-a.pdf"), "%PDF");
    EXPECT_EQ(result.lines[1], "{\"err\":\"invalid args `bytes` for command `write_temp_file`: invalid value: integer `256`, expected u8\"}");
    EXPECT_FALSE(fs::exists(app_folder() / "print-jobs" / "x.pdf"));
    EXPECT_EQ(result.lines[2], "{\"err\":\"Command Write_temp_file not found\"}");
    EXPECT_EQ(result.lines[3], "{\"err\":\"invalid args `fileName` for command `write_temp_file`: command write_temp_file missing required key fileName\"}");
    EXPECT_TRUE(result.lines[4].starts_with("{\"err\":\"bad request line: ")) << result.lines[4];
    EXPECT_EQ(result.exit_code, 0);
}

TEST_F(Harness, SaveDialogAnswersFromItsOption) {
    const std::string save =
        "{\"cmd\":\"save_export_file\",\"args\":{\"defaultName\":\"orders.csv\",\"contents\":\"\\ufeffa,b\\n\","
        "\"filterName\":\"Excel CSV\",\"extensions\":[\"csv\"]}}\n";
    // The chosen name has no extension, so the first one offered is added, and the answer must
    // name the file really written: `orders` becomes `orders.csv`.
    const auto chosen = (scratch / "orders").string();  // typed without an extension
    EXPECT_EQ(run(save, {"--save-answer", chosen}).lines, std::vector<std::string>{"{\"ok\":\"" + chosen + ".csv\"}"});
    EXPECT_EQ(read_file(chosen + ".csv"), "\xEF\xBB\xBF" "a,b\n");
    EXPECT_EQ(run(save, {"--save-cancel"}).lines, std::vector<std::string>{"{\"ok\":null}"});
}

TEST_F(Harness, ReportsAreOpenedThroughTheOpener) {
    const auto log = scratch / "opened.log";
    const std::string report = "{\"cmd\":\"open_html_report\",\"args\":{\"contents\":\"<html>\\u062a</html>\"}}\n";
    const auto opened = run(report, {"--opener-log", log.string()});
    ASSERT_EQ(opened.lines.size(), 1u);
    // Cuts the path out of `{"ok":"<path>"}`: 7 characters stand before it and 2 after, 9 in all.
    // This works only while the path holds nothing that JSON would escape.
    const std::string path = opened.lines[0].substr(7, opened.lines[0].size() - 9);
    // The opener must have been given exactly the path in the answer, once.
    EXPECT_EQ(read_file(log), path + "\n");
    EXPECT_EQ(read_file(path), "<html>\xD8\xAA</html>");

    // A failing opener fails the command, with the opener's text appended to the command's own
    // message.
    const auto failed = run(report, {"--opener-fail", "no viewer"});
    EXPECT_EQ(failed.lines, std::vector<std::string>{"{\"err\":\"تعذر فتح التقرير: no viewer\"}"});
}

TEST_F(Harness, PrintingWithoutAWorkerFailsWithTheSearchText) {
    // Drops the system folders from the search, so that a worker installed on the machine cannot
    // be found. The second request shows the order of checks: its missing key is reported before
    // any worker is looked for.
    env["PATH"] = (scratch / "bin").string();
    const auto result = run("{\"cmd\":\"list_printers\"}\n{\"cmd\":\"print_test\",\"args\":{}}\n");
    ASSERT_EQ(result.lines.size(), 2u);
    EXPECT_EQ(result.lines[0], "{\"err\":\"لم يتم العثور على print-worker. شغّل: npm run desktop:build\"}");
    EXPECT_EQ(result.lines[1], "{\"err\":\"invalid args `printerId` for command `print_test`: command print_test missing required key printerId\"}");
}

TEST_F(Harness, PrintingCommandsThroughTheSimulatedWorker) {
    const std::string worker = std::string(KALVO_BUILD_DIR) + "/binaries/print-worker.exe";
    if (!fs::exists(worker)) GTEST_SKIP() << "no simulated worker built";
    const auto scenario = scratch / "scenario.json";
    const auto requests = scratch / "requests.log";
    env["PRINT_WORKER_PATH"] = worker;
    env["PRINT_WORKER_SIM_SCENARIO"] = scenario.string();

    // A list in object form, with a message that a successful list drops.
    testing::write_file(scenario, R"({"requestLog":")" + requests.string() + R"(","outputDir":")" +
                                      (scratch / "printed").string() + R"(","reply":"{\"ok\":true,\"messageAr\":\"x\",\"printers\":[[\"p1\",\"Desk\",\"online\",true,false,true,2]]}"})");
    // The worker sends each printer as a bare row, and the command turns it into named fields by
    // position. The last four entries, true, false, true and 2, become isDefault, supportsColor,
    // supportsDuplex and queueCount.
    EXPECT_EQ(run("{\"cmd\":\"list_printers\",\"args\":{\"ignored\":1}}\n").lines,
              std::vector<std::string>{R"({"ok":[{"id":"p1","name":"Desk","status":"online","isDefault":true,"supportsColor":false,"supportsDuplex":true,"queueCount":2}]})"});

    // Now the worker refuses only the test page. The failure is keyed by the worker's own command
    // name, print.test, which differs from the page's print_test.
    testing::write_file(scenario, R"({"requestLog":")" + requests.string() + R"(","outputDir":")" +
                                      (scratch / "printed").string() + R"(","fail":{"print.test":"الطابعة غير متصلة"},)"
                                      R"("printers":[{"id":"p1","name":"Desk","status":"online","isDefault":true,)"
                                      R"("supportsColor":false,"supportsDuplex":true,"queueCount":0}]})");
    // Both scenarios log to the same file, so it is cleared here; the exact comparison at the end
    // must see only the requests of the next run.
    fs::remove(requests);
    const auto result = run(
        "{\"cmd\":\"write_temp_file\",\"args\":{\"fileName\":\"kalvo_j1.pdf\",\"bytes\":[37,80,68,70]}}\n"
        "{\"cmd\":\"print_document\",\"args\":{\"filePath\":\"" + (app_folder() / "print-jobs" / "kalvo_j1.pdf").string() +
        "\",\"printerId\":\"p1\",\"copies\":null}}\n"
        "{\"cmd\":\"print_document\",\"args\":{\"filePath\":\"" + (app_folder() / "print-jobs" / "kalvo_j1.pdf").string() +
        "\",\"printerId\":\"p1\",\"copies\":0,\"sides\":\"duplex\"}}\n"
        "{\"cmd\":\"print_document\",\"args\":{\"filePath\":\"a\",\"printerId\":\"p1\",\"copies\":2.5}}\n"
        "{\"cmd\":\"print_test\",\"args\":{\"printerId\":\"p1\"}}\n");
    ASSERT_EQ(result.lines.size(), 5u);
    EXPECT_EQ(result.lines[1], "{\"ok\":null}");
    EXPECT_EQ(result.lines[2], "{\"ok\":null}");
    EXPECT_EQ(result.lines[3], "{\"err\":\"invalid args `copies` for command `print_document`: invalid type: floating point `2.5`, expected i32\"}");
    // The worker's own message reaches the page as it is, with no prefix added.
    EXPECT_EQ(result.lines[4], "{\"err\":\"الطابعة غير متصلة\"}");

    // The refused call never reached the worker; the others sent their defaults.
    const auto log = read_file(requests);
    const auto path = (app_folder() / "print-jobs" / "kalvo_j1.pdf").string();
    // A null `copies` is sent as 1 and an absent `sides` as single, while an explicit 0 is passed
    // on unchanged and not replaced by the default. Three requests are logged for four printing
    // calls.
    EXPECT_EQ(log, "{\"cmd\":\"print.document\",\"copies\":1,\"filePath\":\"" + path +
                       "\",\"printerId\":\"p1\",\"sides\":\"single\"}\n"
                       "{\"cmd\":\"print.document\",\"copies\":0,\"filePath\":\"" + path +
                       "\",\"printerId\":\"p1\",\"sides\":\"duplex\"}\n"
                       "{\"cmd\":\"print.test\",\"printerId\":\"p1\"}\n");
}

}  // namespace
}  // namespace kalvo
