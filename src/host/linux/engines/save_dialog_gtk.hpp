// The native save dialog of this platform: GTK's file chooser, modal.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "lib/command_call.hpp"

namespace kalvo::host {

inline constexpr const char* kSaveDialogTitle = "Save As";

// Runs the dialog in a loop of its own until the operator closes it; the
// chosen path, or no value when cancelled. `parent` may be null.
std::optional<std::string> run_save_dialog(GtkWindow* parent, const SaveDialogRequest& request);

}  // namespace kalvo::host
