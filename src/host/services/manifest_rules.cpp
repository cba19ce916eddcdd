/*
 * Turns the answer to an update check into one of three results: a newer release, no value, or a
 * failure text. The status is judged first, then the body's version, notes, date and platform
 * entry in turn, and the first bad one ends the reading. The version comparison comes last, so a
 * malformed manifest is refused even when the version it names is old.
 */
#include "host/services/manifest_rules.hpp"

#include <regex>

namespace kalvo::services {
namespace {

// The month must be 1 to 12, since it indexes the table; valid_date_time tests it before calling.
// 2000 is a leap year (divisible by 400), 1900 is not.
int days_in_month(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// An RFC 3339 date-time, such as "2026-12-16T10:00:00Z" or "2026-12-16T13:00:00.5+03:00".
bool valid_date_time(const std::string& text) {
    // Groups 1 to 6 are the date and time; 9 and 10 are the offset's hours and minutes, which stay
    // unmatched for "Z".
    static const std::regex shape(
        R"(^(\d{4})-(\d{2})-(\d{2})[Tt ](\d{2}):(\d{2}):(\d{2})(\.\d+)?([Zz]|[+-](\d{2}):(\d{2}))$)");
    std::smatch m;
    if (!std::regex_match(text, m, shape)) return false;
    const int year = std::stoi(m[1]), month = std::stoi(m[2]), day = std::stoi(m[3]);
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return false;
    // Second 60 passes because RFC 3339 allows leap seconds.
    if (std::stoi(m[4]) > 23 || std::stoi(m[5]) > 59 || std::stoi(m[6]) > 60) return false;
    if (m[9].matched && (std::stoi(m[9]) > 23 || std::stoi(m[10]) > 59)) return false;
    return true;
}

// The result points into the object, so it is usable only while that value stays in place. Null
// means missing or not a string.
const std::string* text_member(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

std::string fallback_platforms_text(const std::vector<std::string>& keys) {
    std::string list;
    for (const auto& key : keys) list += (list.empty() ? "`" : ", `") + key + "`";
    return "None of the fallback platforms " + list + " were found in the response `platforms` object";
}

}  // namespace

Result<std::optional<Release>> read_manifest(long status, std::string_view body, const SemVer& current,
                                             const std::vector<std::string>& platform_keys) {
    using R = Result<std::optional<Release>>;
    const auto invalid = [] { return R::fail(std::string(kNoValidRelease)); };
    if (status == 204) return R::ok(std::nullopt);
    if (status < 200 || status > 299) return invalid();
    // With exceptions turned off, broken JSON gives a discarded value, which the object test then
    // refuses.
    auto manifest = nlohmann::json::parse(body, nullptr, false);
    if (!manifest.is_object()) return invalid();

    const auto* version_text = text_member(manifest, "version");
    if (version_text == nullptr) return invalid();
    std::string_view version_view = *version_text;
    // One leading "v" is dropped before the length is measured: "v1.2.3" is stored as "1.2.3".
    if (!version_view.empty() && version_view[0] == 'v') version_view.remove_prefix(1);
    if (version_view.size() > kMaxVersionLength) return invalid();
    const auto version = parse_semver(version_view);
    if (!version) return invalid();

    Release release;
    release.version = std::string(version_view);
    if (auto it = manifest.find("notes"); it != manifest.end() && !it->is_null()) {
        if (!it->is_string()) return invalid();
        release.notes = it->get<std::string>();
    }
    if (auto it = manifest.find("pub_date"); it != manifest.end() && !it->is_null()) {
        if (!it->is_string()) return invalid();
        const auto date = it->get<std::string>();
        if (!valid_date_time(date)) return R::fail("invalid value for `pub_date`: " + date);
        release.pub_date = date;
    }

    const nlohmann::json* entry = nullptr;
    if (auto platforms = manifest.find("platforms"); platforms != manifest.end() && platforms->is_object()) {
        // The order of the keys is their priority. The first one present is final, even if its
        // entry turns out unusable below.
        for (const auto& key : platform_keys) {
            if (auto it = platforms->find(key); it != platforms->end()) {
                entry = &*it;
                break;
            }
        }
        if (entry == nullptr) return R::fail(fallback_platforms_text(platform_keys));
    } else if (manifest.contains("url") || manifest.contains("signature")) {
        entry = &manifest;
    } else {
        return invalid();
    }
    if (!entry->is_object()) return invalid();
    const auto* url = text_member(*entry, "url");
    const auto* signature = text_member(*entry, "signature");
    if (url == nullptr || signature == nullptr) return invalid();
    // Both texts are copied before the manifest is moved, because they point into it.
    release.url = *url;
    release.signature = *signature;
    release.raw = std::move(manifest);

    // An equal version also counts as nothing newer.
    if (compare_semver(*version, current) <= 0) return R::ok(std::nullopt);
    return R::ok(std::move(release));
}

}  // namespace kalvo::services
