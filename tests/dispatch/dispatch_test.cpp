/*
 * Drives the dispatcher in-process through call_command and checks both what it answers and what
 * it leaves behind. A fresh fixture per test points the app folder at a scratch location and
 * replaces the save dialog and the opener with stubs, so a command's effects show up as files,
 * recorded dialog requests or worker state. Answers are compared as JSON text, with refusals and
 * failures spelled out to the byte. Names, argument checks, byte parts and command bodies are
 * covered in turn, and a last test checks the string encoder that the expected values rely on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../commands/support/scratch.hpp"
#include "lib/commands/os_label.hpp"
#include "lib/dispatch/respond.hpp"
#include "support/calls.hpp"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::call_command;

class Dispatch : public ::testing::Test {
protected:
    // The scratch folder has to exist before the app folder is set up inside it. When the profile
    // is not usable, GTEST_SKIP returns from here at once: the test body does not run, but
    // TearDown still does.
    void SetUp() override {
        scratch = testing::make_scratch_folder();
        app_folder = std::make_unique<testing::ScratchAppFolder>(env, scratch);
        if (!app_folder->usable) GTEST_SKIP() << "needs a throwaway profile";
        env.set("PATH", (scratch / "bin").string());  // no registry tool where PATH is searched
        env.set("PRINT_WORKER_PATH", std::nullopt);
        // The lambda reads dialog_answer when the dialog is asked for, not now, so a test can set
        // or change the answer between two calls. While it is unset the dialog answers nullopt,
        // which the command treats as cancelled. Requests are recorded in either case.
        app.save_dialog = [this](const SaveDialogRequest& request) -> std::optional<std::string> {
            dialogs.push_back(request);
            return dialog_answer;
        };
        // Reports success without launching anything, so the report test can run on a machine with
        // no viewer.
        app.open_path = [](const std::string&) { return Result<void>::ok(); };
    }
    void TearDown() override {
        // app_folder was built from env and scratch, so it is released first, while both still
        // exist; only then is the folder deleted.
        app_folder.reset();
        fs::remove_all(scratch);
    }

    testing::Answered call(const std::string& name, std::optional<std::string> args) {
        return call_command(name, std::move(args), app, state);
    }
    fs::path print_jobs() const { return app_folder->path / "print-jobs"; }

    struct PlaceholderCase {
        std::string name;
        std::string args;
        std::string same_as;  // the answer of these arguments without parts
    };
    // Each call, made with the parts {{7}, {}}, answers as its plain form does.
    void expect_answers_as_plain(const std::vector<PlaceholderCase>& cases) {
        for (const auto& c : cases) {
            // Part 0 is the single byte 7 and part 1 is empty, so index 2 is the first that names
            // no part. The second call passes no parts at all, which makes its answer the
            // reference for plain JSON.
            const auto answered = call_command(c.name, c.args, app, state, {{7}, {}});
            const auto plain = call(c.name, c.same_as);
            // ASSERT leaves only this helper, not the test that called it, so the remaining cases
            // are dropped but the caller's later checks still run.
            ASSERT_TRUE(answered.handled && plain.handled) << c.args;
            EXPECT_EQ(answered.json(), plain.json()) << c.args;
        }
    }

    fs::path scratch;
    testing::ScopedEnv env;
    std::unique_ptr<testing::ScratchAppFolder> app_folder;
    AppHandle app;
    // Each test gets its own slot, so a worker found by one test cannot satisfy the next.
    PrintWorkerSlot state;
    std::vector<SaveDialogRequest> dialogs;
    std::optional<std::string> dialog_answer;
};

// The near misses vary case, spaces, a lost or added letter, and lengths that sit between real
// names, such as 9, 11 and 12 bytes. The last one has 16 characters like open_html_report but 17
// bytes, because the accented letter takes two, so a comparison by characters or by prefix would
// show up here.
TEST_F(Dispatch, NamesAreRecognisedByExactBytesOnly) {
    for (const std::string name : {"OS_LABEL", "os_label ", " os_label", "os_labe", "Os_label", "print_tes",
                                   "print_testx", "list_printer", "write_temp_files", "open_html_reports",
                                   "save_export_file_", "", "nine_byte", "eleven_byte", "twelve_bytes",
                                   "open_html_repor\xC3\xA9"}) {
        const auto answered = call(name, "{}");
        EXPECT_FALSE(answered.handled) << name;
        // An unknown name must leave the respond callback uncalled: the caller learns of it from
        // the return value and builds the error text itself with command_not_found_text.
        EXPECT_TRUE(answered.answers.empty()) << name;
    }
    EXPECT_EQ(command_not_found_text("OS_LABEL"), "Command OS_LABEL not found");
}

TEST_F(Dispatch, OsLabelIgnoresWhateverArgumentsCome) {
    using Args = std::optional<std::string>;
    const std::string label = dispatch::json_string(os_label());
    // The command asks for no key, so even an unreadable text or a byte payload (the empty Args)
    // must not turn into a refusal. A parse error matters only once a key is looked up.
    for (const Args& args : {Args("{\"x\":1}"), Args(), Args("[1,2]"), Args("not json")}) {
        const auto answered = call("os_label", args);
        ASSERT_TRUE(answered.handled);
        ASSERT_TRUE(answered.ok());
        EXPECT_EQ(answered.json(), label);
    }
}

// Keys are checked in the command's own order, not the order of the text: with printerId 5 and no
// filePath, the refusal names filePath. An array reads as an object without the key, while a byte
// payload gets its own wording. The copies rows sit one step outside the 32-bit range on each
// side, and 1.0 is refused as a byte although its value is whole. In the last row the text ends
// after `{"contents":`, which is 12 characters, hence column 12.
TEST_F(Dispatch, RefusalsNameTheFirstFailingKeyAndRunNoBody) {
    const struct {
        std::string name;
        std::optional<std::string> args;
        std::string refusal;
    } cases[] = {
        {"print_test", "{}", "invalid args `printerId` for command `print_test`: command print_test missing required key printerId"},
        {"print_test", "{\"PrinterId\":\"p\"}", "invalid args `printerId` for command `print_test`: command print_test missing required key printerId"},
        {"print_test", "[\"p\"]", "invalid args `printerId` for command `print_test`: command print_test missing required key printerId"},
        {"print_test", std::nullopt, "invalid args `printerId` for command `print_test`: command print_test expected a value for key printerId but the IPC call used a bytes payload"},
        {"print_document", "{\"printerId\":5}", "invalid args `filePath` for command `print_document`: command print_document missing required key filePath"},
        {"print_document", "{\"filePath\":\"a\",\"printerId\":5}", "invalid args `printerId` for command `print_document`: invalid type: integer `5`, expected a string"},
        {"print_document", "{\"filePath\":\"a\",\"printerId\":\"p\",\"copies\":2.5}", "invalid args `copies` for command `print_document`: invalid type: floating point `2.5`, expected i32"},
        {"print_document", "{\"filePath\":\"a\",\"printerId\":\"p\",\"copies\":2147483648}", "invalid args `copies` for command `print_document`: invalid value: integer `2147483648`, expected i32"},
        {"print_document", "{\"filePath\":\"a\",\"printerId\":\"p\",\"copies\":-2147483649}", "invalid args `copies` for command `print_document`: invalid value: integer `-2147483649`, expected i32"},
        {"print_document", "{\"filePath\":\"a\",\"printerId\":\"p\",\"copies\":\"2\"}", "invalid args `copies` for command `print_document`: invalid type: string \"2\", expected i32"},
        {"print_document", "{\"filePath\":\"a\",\"printerId\":\"p\",\"sides\":2}", "invalid args `sides` for command `print_document`: invalid type: integer `2`, expected a string"},
        {"write_temp_file", "{\"fileName\":null,\"bytes\":[]}", "invalid args `fileName` for command `write_temp_file`: invalid type: null, expected a string"},
        {"write_temp_file", "{\"fileName\":\"a.pdf\"}", "invalid args `bytes` for command `write_temp_file`: command write_temp_file missing required key bytes"},
        {"write_temp_file", "{\"fileName\":\"a.pdf\",\"bytes\":[1,256]}", "invalid args `bytes` for command `write_temp_file`: invalid value: integer `256`, expected u8"},
        {"write_temp_file", "{\"fileName\":\"a.pdf\",\"bytes\":[-1]}", "invalid args `bytes` for command `write_temp_file`: invalid value: integer `-1`, expected u8"},
        {"write_temp_file", "{\"fileName\":\"a.pdf\",\"bytes\":[1.0]}", "invalid args `bytes` for command `write_temp_file`: invalid type: floating point `1.0`, expected u8"},
        {"write_temp_file", "{\"fileName\":\"a.pdf\",\"bytes\":[\"1\"]}", "invalid args `bytes` for command `write_temp_file`: invalid type: string \"1\", expected u8"},
        {"write_temp_file", "{\"fileName\":\"a.pdf\",\"bytes\":\"abc\"}", "invalid args `bytes` for command `write_temp_file`: invalid type: string \"abc\", expected a sequence"},
        {"write_temp_file", "{\"fileName\":\"a.pdf\",\"bytes\":{}}", "invalid args `bytes` for command `write_temp_file`: invalid type: map, expected a sequence"},
        {"save_export_file", "{\"defaultName\":\"a\",\"contents\":\"x\",\"filterName\":\"CSV\"}", "invalid args `extensions` for command `save_export_file`: command save_export_file missing required key extensions"},
        {"save_export_file", "{\"defaultName\":\"a\",\"contents\":\"x\",\"filterName\":\"CSV\",\"extensions\":[\"csv\",1]}", "invalid args `extensions` for command `save_export_file`: invalid type: integer `1`, expected a string"},
        {"save_export_file", "{\"contents\":\"x\"}", "invalid args `defaultName` for command `save_export_file`: command save_export_file missing required key defaultName"},
        {"open_html_report", "{\"contents\":true}", "invalid args `contents` for command `open_html_report`: invalid type: boolean `true`, expected a string"},
        {"open_html_report", "{\"contents\":", "invalid args `contents` for command `open_html_report`: EOF while parsing a value at line 1 column 12"},
    };
    for (const auto& c : cases) {
        const auto answered = call(c.name, c.args);
        ASSERT_TRUE(answered.handled) << c.name;
        ASSERT_EQ(answered.answers.size(), 1u);
        EXPECT_FALSE(answered.answers[0].ok);
        // The table holds the refusal as plain text; json_string adds the quotes and escapes, as
        // in `string \"2\"`, that the answer carries.
        EXPECT_EQ(answered.json(), dispatch::json_string(c.refusal)) << c.args.value_or("(payload)");
    }
    // Checks the app folder itself rather than a file in it, so a command that merely created its
    // folder before checking its arguments would fail here too.
    EXPECT_FALSE(fs::exists(app_folder->path));  // nothing written
    EXPECT_TRUE(dialogs.empty());
    EXPECT_FALSE(state.state.has_value());  // no worker looked for
}

// The rows feed the byte list in forms that a quick reader could get wrong. The first needs an
// explicit length of 6, since the literal would otherwise stop at the zero byte. The third spreads
// whitespace through the list and hides a second `bytes` key inside `extra`, which must not be
// taken for the real one: the file is still the two bytes 1 and 2.
TEST_F(Dispatch, WriteTempFileAnswersThePathAndWritesTheBytes) {
    const struct {
        std::string args;
        std::string name, content;
    } cases[] = {
        {"{\"fileName\":\"kalvo_1.pdf\",\"bytes\":[37,80,68,70,0,255]}", "kalvo_1.pdf", std::string("%PDF\0\xFF", 6)},
        {"{\"bytes\":[],\"fileName\":\"empty.pdf\"}", "empty.pdf", ""},
        {" { \"fileName\" : \"b.pdf\" , \"bytes\" : [ 1 ,\n2\t] , \"extra\": {\"bytes\": [\"x\"]} } ", "b.pdf", "\x01\x02"},
        // Left to the general reader: an escaped key, a repeated key (the last wins).
        {"{\"fileName\":\"c.pdf\",\"byt\\u0065s\":[65]}", "c.pdf", "A"},
        {"{\"fileName\":\"d.pdf\",\"bytes\":[65],\"bytes\":[66,67]}", "d.pdf", "BC"},
    };
    for (const auto& c : cases) {
        const auto answered = call("write_temp_file", c.args);
        ASSERT_TRUE(answered.ok()) << c.args << " " << answered.json();
        EXPECT_EQ(answered.json(), dispatch::json_string((print_jobs() / c.name).string()));
        EXPECT_EQ(testing::read_file(print_jobs() / c.name), c.content) << c.args;
    }
}

TEST_F(Dispatch, WriteTempFileBodyFailureIsItsOwnText) {
    // A folder already standing at the target name makes the write itself fail, after the
    // arguments have been accepted. The answer is then the command's own message followed by the
    // system's text, with no `invalid args` prefix.
    fs::create_directories(print_jobs() / "taken.pdf");
    const auto answered = call("write_temp_file", "{\"fileName\":\"taken.pdf\",\"bytes\":[1]}");
    ASSERT_TRUE(answered.handled);
    EXPECT_FALSE(answered.answers.at(0).ok);
    EXPECT_EQ(answered.json(), dispatch::json_string("تعذر حفظ الملف: " + testing::system::is_a_folder_text()));
}

// The page's Uint8Arrays travel beside the text as parts, named in it by
// {"$kalvoBytes": N}: a top-level one is the key's bytes, a nested one reads as
// the byte list it names, and anything else that looks like one is left alone.
TEST_F(Dispatch, APartNamedAtTheTopIsTheCommandsBytes) {
    // Parts are counted from 0, so index 1 selects the four bytes and not the lone 7. They include
    // 0 and 255 to show that the content is neither cut at a zero nor re-encoded as text.
    const auto written = call_command("write_temp_file", R"({"fileName":"bin.pdf","bytes":{"$kalvoBytes":1}})", app,
                                      state, {{7}, {0, 1, 2, 255}});
    ASSERT_TRUE(written.ok()) << written.json();
    EXPECT_EQ(testing::read_file(print_jobs() / "bin.pdf"), std::string("\0\x01\x02\xFF", 4));
}

// Inside the list, part 0 reads as [7], and index 2 names nothing and reads as null, so both are
// refused as extensions that are not strings. Given directly as the key's value, part 0 is not
// opened as a list of numbers and the command sees no extensions, as with [].
TEST_F(Dispatch, NestedPlaceholdersReadAsTheirByteLists) {
    // Left open after the last key on purpose: each row appends a value and the closing brace.
    const std::string save = R"({"defaultName":"a.csv","contents":"x","filterName":"CSV","extensions":)";
    expect_answers_as_plain({
        {"save_export_file", save + R"([{"$kalvoBytes":0}]})", save + "[[7]]}"},
        {"save_export_file", save + R"([{"$kalvoBytes":2}]})", save + "[null]}"},
        {"save_export_file", save + R"({"$kalvoBytes":0}})", save + "[]}"},
    });
    // Each row is called twice, once with parts and once plain. The first two rows are refused
    // before the body runs, so the two requests are both calls of the third row.
    EXPECT_EQ(dialogs.size(), 2u) << "only the empty list of extensions reaches the dialog";
}

// A part given where text is expected is refused as a sequence. An index past the last part makes
// the key count as missing, not as an empty file. With an extra key or a negative index the object
// is an ordinary map, so the plain form may use another key: the refusal says only that a map
// came.
TEST_F(Dispatch, PlaceholdersNamingNoPartOrWithOtherKeysAreNoBytes) {
    expect_answers_as_plain({
        {"write_temp_file", R"({"fileName":{"$kalvoBytes":0}})", R"({"fileName":[]})"},
        {"write_temp_file", R"({"fileName":"b.pdf","bytes":{"$kalvoBytes":2}})", R"({"fileName":"b.pdf"})"},
        {"write_temp_file", R"({"fileName":{"$kalvoBytes":0,"y":1}})", R"({"fileName":{"y":1}})"},
        {"write_temp_file", R"({"fileName":{"$kalvoBytes":-1}})", R"({"fileName":{"y":-1}})"},
    });
}

TEST_F(Dispatch, SaveExportFileAnswersThePathOrNull) {
    const std::string args = "{\"defaultName\":\"orders.csv\",\"contents\":\"a,b\\r\\n\",\"filterName\":\"Excel CSV\",\"extensions\":[]}";
    const auto cancelled = call("save_export_file", args);
    ASSERT_TRUE(cancelled.ok());
    // Cancelling is a success whose value is null, not an error, so the page can tell it from a
    // failed save.
    EXPECT_EQ(cancelled.json(), "null");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].filter_name, "Excel CSV");
    EXPECT_TRUE(dialogs[0].extensions.empty());

    dialog_answer = (scratch / "out.csv").string();
    const auto saved = call("save_export_file", args);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved.json(), dispatch::json_string(*dialog_answer));
    // The carriage return and line feed come back unchanged: the contents are written without
    // newline translation.
    EXPECT_EQ(testing::read_file(*dialog_answer), "a,b\r\n");
}

TEST_F(Dispatch, AnUnexpectedFailureIsStillAnsweredOnce) {
    // The exception starts inside the command body, after the arguments passed. It must come out
    // as one error answer, neither escaping the dispatcher nor leaving the call unanswered.
    app.save_dialog = [](const SaveDialogRequest&) -> std::optional<std::string> { throw std::runtime_error("boom"); };
    const auto answered =
        call("save_export_file", "{\"defaultName\":\"a\",\"contents\":\"\",\"filterName\":\"\",\"extensions\":[]}");
    ASSERT_TRUE(answered.handled);
    ASSERT_EQ(answered.answers.size(), 1u);
    EXPECT_EQ(answered.json(), "\"internal error: boom\"");
}

TEST_F(Dispatch, OpenHtmlReportAnswersTheReportPath) {
    const auto answered = call("open_html_report", "{\"contents\":\"<h1>\\u062a</h1>\"}");
    ASSERT_TRUE(answered.ok()) << answered.json();
    // The rest of the file name is not fixed, so only the start is compared. json_string closes
    // its result with a quote, and that last character is cut off below to leave a usable prefix.
    const std::string prefix = dispatch::json_string((app_folder->path / "nadr-report-").string());
    EXPECT_TRUE(answered.json().starts_with(prefix.substr(0, prefix.size() - 1))) << answered.json();
}

TEST(Respond, JsonStringsStayValid) {
    EXPECT_EQ(dispatch::json_string("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\"");
    EXPECT_EQ(dispatch::json_string("/tmp/\xFF.pdf"), "\"/tmp/\xEF\xBF\xBD.pdf\"");
    EXPECT_EQ(dispatch::json_string("تعذر"), "\"تعذر\"");
}

}  // namespace
}  // namespace kalvo
