/*
 * Builds a fresh modal GTK file chooser for each call, waits for the answer and hands back a path
 * without writing the file itself. The request's extensions serve twice: as the filter's patterns,
 * and after the dialog to complete the chosen name.
 */
#include "host/linux/engines/save_dialog_gtk.hpp"

#include "lib/commands/save_dialog_rules.hpp"

namespace kalvo::host {

std::optional<std::string> run_save_dialog(GtkWindow* parent, const SaveDialogRequest& request) {
    // The page gives no title; the platform's usual one keeps the dialog
    // recognisable among the desktop's windows.
    GtkWidget* dialog = gtk_file_chooser_dialog_new(kSaveDialogTitle, parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                                    GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_create_folders(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, request.default_name.c_str());

    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, request.filter_name.c_str());
    for (const auto& pattern : save_filter_patterns(request.extensions)) gtk_file_filter_add_pattern(filter, pattern.c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // the chooser takes the filter
    gtk_file_chooser_set_filter(chooser, filter);

    std::optional<std::string> chosen;
    // Closing the window gives another response than accept, so it ends like Cancel, with no
    // value.
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        // Null when the choice has no local path; the caller then sees the same as a cancel.
        g_autofree gchar* name = gtk_file_chooser_get_filename(chooser);
        if (name) chosen = with_default_extension(name, request.extensions);
    }
    // gtk_dialog_run leaves the dialog alive, so it is destroyed here on both outcomes; running
    // the pending events lets its window vanish before the caller goes on.
    gtk_widget_destroy(dialog);
    while (gtk_events_pending()) gtk_main_iteration();
    return chosen;
}

}  // namespace kalvo::host
