// The cookie jar of a transfer engine, read and written by the program
// itself: curl would write its jar through a link standing at its name, or
// create it with whatever mode the umask gives. Here the jar is one private
// file (0600, in a private folder, never through a link).
#pragma once

#include <curl/curl.h>

#include <filesystem>
#include <mutex>
#include <string>

namespace kalvo::host {

struct CookieJar {
    std::filesystem::path file;
    std::mutex mutex;     // one writer at a time
    std::string written;  // what the file holds, so an unchanged jar is not written again
};

// Puts the jar's cookies into `share` (a missing, linked or foreign file
// gives none).
void load_cookie_jar(CookieJar& jar, CURLSH* share);

// Writes the cookies of `share` to the jar when they changed since it was
// last written; a failure leaves the file as it was.
void save_cookie_jar(CookieJar& jar, CURLSH* share);

}  // namespace kalvo::host
