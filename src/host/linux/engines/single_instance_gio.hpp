// One running copy of the program per user: the application's identifier
// held as a name on the session bus, with the standard
// org.freedesktop.Application interface on it (see claim_single_instance in
// platform.hpp). The bus frees the name when its holder ends in any way, so
// no stale lock survives a crash.
#pragma once

namespace kalvo::host {

// Gives the name up at once (before this process turns into a new run of
// the program, which claims it again); nothing when it is not held.
void release_single_instance();

}  // namespace kalvo::host
