/*
 * Builds the scenario in layers: built-in printers and paths under the temporary folder first,
 * then the values found in the JSON file replace them. The first value that cannot be converted
 * ends the load with an error naming its key, so the caller gets a complete scenario or none.
 */
#include "scenario.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/json/reader.hpp"
#include "lib/json/typed.hpp"
#include "lib/platform/folders.hpp"

namespace sim {
namespace {

namespace json = kalvo::json;

// These ids are what a request's printerId is matched against when the scenario brings no list of
// its own.
json::Value default_printers() {
    auto printer = [](const char* id, const char* name, bool is_default, bool color) {
        return json::Value::object({{"id", id},
                                    {"name", name},
                                    {"status", "online"},
                                    {"isDefault", is_default},
                                    {"supportsColor", color},
                                    {"supportsDuplex", true},
                                    {"queueCount", 0}});
    };
    return json::Value(json::Array{printer("sim-laser", "Simulated Laser", true, false),
                                   printer("sim-color", "Simulated Colour", false, true)});
}

}  // namespace

kalvo::Result<Scenario> load_scenario() {
    using R = kalvo::Result<Scenario>;
    auto base = std::filesystem::temp_directory_path() / "print-worker-sim";
    Scenario s;
    s.printers = default_printers();
    s.request_log = kalvo::platform::path_text(base / "requests.log");
    s.output_dir = kalvo::platform::path_text(base / "printed");
    // Unset and empty both mean that the defaults stand alone.
    const char* file = std::getenv("PRINT_WORKER_SIM_SCENARIO");
    if (!file || !*file) return R::ok(std::move(s));

    std::ifstream in(kalvo::platform::path_from_text(file), std::ios::binary);
    if (!in) return R::fail(std::string("cannot open scenario ") + file);
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = json::parse(text.str());
    if (!parsed) return R::fail("scenario: " + parsed.error);
    const json::Value& v = *parsed;
    // Stored without a type check; the list goes into the printers.list reply as it stands.
    if (auto f = json::find_field(v, "printers"); f.value) s.printers = *f.value;
    if (auto f = json::find_field(v, "delayMs"); f.value) {
        auto ms = json::to_i32(*f.value);
        if (!ms) return R::fail("scenario delayMs: " + ms.error);
        s.delay_ms = *ms;
    }
    // Kept as JSON because it may be a text or an object; the two are told apart when a command is
    // answered.
    if (auto f = json::find_field(v, "fail"); f.value) s.fail = *f.value;
    // Leaves into untouched when the read yields no text, which is how the default paths survive.
    auto text_field = [&](const char* key, std::string& into) {
        auto r = json::to_optional_text(json::find_field(v, key).value);
        if (!r) return kalvo::Result<void>::fail(std::string("scenario ") + key + ": " + r.error);
        if (*r) into = **r;
        return kalvo::Result<void>::ok();
    };
    std::string reply;
    // The pairs hold pointers, so text_field writes straight into the scenario's paths.
    for (auto [key, into] : {std::pair{"reply", &reply}, std::pair{"requestLog", &s.request_log},
                             std::pair{"outputDir", &s.output_dir}})
        if (auto read = text_field(key, *into); !read) return R::fail(std::move(read.error));
    // Decided by the key's presence, not by its text: an empty reply still counts and makes the
    // worker write a bare newline.
    if (json::find_field(v, "reply").value) s.reply = reply;
    if (auto f = json::find_field(v, "logLines"); f.value) {
        auto lines = json::to_text_list(*f.value);
        if (!lines) return R::fail("scenario logLines: " + lines.error);
        s.log_lines = std::move(*lines);
    }
    return R::ok(std::move(s));
}

}  // namespace sim
