#include "lib/commands/local_files.hpp"
#include "lib/platform/folders.hpp"
#include "lib/platform/private_files.hpp"

namespace kalvo {

void remove_unfinished_writes() {
    const auto app = platform::application_folder();
    // Documents, the cookie jar, the updater's jar.
    for (const auto& folder : {app / "print-jobs", app, app / "updates"}) platform::remove_leftover_parts(folder);
}

}  // namespace kalvo
