// A scratch folder per test and the environment pointed at it, so that the
// commands' application folder lands somewhere the test owns.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "../../support/system.hpp"
#include "lib/platform/folders.hpp"

namespace kalvo::testing {

class ScopedEnv {
public:
    void set(const std::string& name, const std::optional<std::string>& value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        apply(name, value);
    }
    ~ScopedEnv() {
        for (const auto& [name, value] : saved_) apply(name, value);
    }

private:
    static void apply(const std::string& name, const std::optional<std::string>& value) {
        system::set_env(name, value);
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

inline std::filesystem::path make_scratch_folder() { return system::make_temp_folder("kalvo-test-"); }

// The application folder the commands use during one test. On Linux it is
// moved into the test's scratch folder through XDG_DATA_HOME. Windows takes
// it from the known folder whatever the environment says, so there it is
// the profile's own folder: emptied before and after the test, which only a
// throwaway profile allows (the suite that runs these tests under Wine sets
// KALVO_TEST_THROWAWAY_PROFILE in its fresh prefix); elsewhere `usable` is
// false and the test is to be skipped.
class ScratchAppFolder {
public:
    ScratchAppFolder(ScopedEnv& env, const std::filesystem::path& scratch) {
#ifdef _WIN32
        static_cast<void>(env);
        static_cast<void>(scratch);
        usable = std::getenv("KALVO_TEST_THROWAWAY_PROFILE") != nullptr;
        path = platform::application_folder();
        if (usable) clear();
#else
        env.set("XDG_DATA_HOME", (scratch / "data").string());
        path = scratch / "data" / platform::kApplicationId;
#endif
    }
    ScratchAppFolder(const ScratchAppFolder&) = delete;
    ScratchAppFolder& operator=(const ScratchAppFolder&) = delete;
    ~ScratchAppFolder() {
#ifdef _WIN32
        if (usable) clear();
#endif
    }

    std::filesystem::path path;
    bool usable = true;

private:
    void clear() const {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace kalvo::testing
