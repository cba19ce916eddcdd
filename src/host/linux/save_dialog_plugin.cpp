// The save dialog behind AppHandle.save_dialog, modal to window "main".
#include "host/linux/host_window.hpp"
#include "host/linux/save_dialog_gtk.hpp"
#include "host/service.hpp"

namespace kalvo::host {

std::optional<std::string> show_save_dialog(HostWindow* window, const SaveDialogRequest& request) {
    GtkWindow* parent = window != nullptr && window->window != nullptr ? GTK_WINDOW(window->window) : nullptr;
    return linux_host::run_save_dialog(parent, request);
}

}  // namespace kalvo::host
