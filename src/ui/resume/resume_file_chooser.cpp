/*
 * Asks for a save path through the desktop's native dialog, and writes a copy of a file to a path.
 * The two functions share no state; the copy itself asks nothing before it replaces a file, as
 * that question belongs to the dialog.
 */
#include "ui/resume/resume_file_chooser.h"

#include "ui/account/onboarding_controls.h"
#include "platform/files/files.h"

namespace tavix {

Task<std::optional<std::string>> chooseSaveLocation(Gtk::Widget& anchor, std::string title, std::string proposedName,
                                                    std::optional<std::string> extension) {
  auto* top = dynamic_cast<Gtk::Window*>(anchor.get_toplevel());
  GtkFileChooserNative* panel = gtk_file_chooser_native_new(title.empty() ? nullptr : title.c_str(),
                                                            top ? top->gobj() : nullptr, GTK_FILE_CHOOSER_ACTION_SAVE,
                                                            "Save", nullptr);
  if (extension && !extension->empty()) {
    // "pdf" gives a filter named "PDF document" that matches *.pdf; the chooser takes over the
    // filter's reference.
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, (Glib::ustring(*extension).uppercase() + " document").c_str());
    gtk_file_filter_add_pattern(filter, ("*." + *extension).c_str());
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(panel), filter);
  }
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(panel), TRUE);
  gtk_file_chooser_set_create_folders(GTK_FILE_CHOOSER(panel), TRUE);
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(panel), proposedName.c_str());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(panel), TRUE);

  co_return co_await chosenFile(panel);
}

void copyResumeFile(const std::string& source, const std::string& destination) {
  // Read first, so a source that can't be read leaves the destination untouched.
  const std::string bytes = files::readFile(source);
  files::writeAtomically(destination, bytes, 0644);
}

}  // namespace tavix
