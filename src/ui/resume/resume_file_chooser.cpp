#include "ui/resume/resume_file_chooser.h"

#include "platform/async/awaiters.h"
#include "platform/files/files.h"

namespace tavix {

Task<std::optional<std::string>> chooseSaveLocation(Gtk::Widget& anchor, std::string title, std::string proposedName,
                                                    std::optional<std::string> extension) {
  auto* top = dynamic_cast<Gtk::Window*>(anchor.get_toplevel());
  GtkFileChooserNative* panel = gtk_file_chooser_native_new(title.empty() ? nullptr : title.c_str(),
                                                            top ? top->gobj() : nullptr, GTK_FILE_CHOOSER_ACTION_SAVE,
                                                            "Save", nullptr);
  if (extension && !extension->empty()) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, (Glib::ustring(*extension).uppercase() + " document").c_str());
    gtk_file_filter_add_pattern(filter, ("*." + *extension).c_str());
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(panel), filter);
  }
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(panel), TRUE);
  gtk_file_chooser_set_create_folders(GTK_FILE_CHOOSER(panel), TRUE);
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(panel), proposedName.c_str());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(panel), TRUE);

  Continuation<std::optional<std::string>> chosen;
  auto* waiting = new Continuation<std::optional<std::string>>(chosen);
  g_signal_connect(panel, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
                     std::unique_ptr<Continuation<std::optional<std::string>>> answer(
                         static_cast<Continuation<std::optional<std::string>>*>(data));
                     std::optional<std::string> path;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       if (char* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
                         path = file;
                         g_free(file);
                       }
                     }
                     answer->resume(std::move(path));
                   }),
                   waiting);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(panel));
  std::optional<std::string> file = co_await chosen;
  g_object_unref(panel);
  co_return file;
}

void copyResumeFile(const std::string& source, const std::string& destination) {
  const std::string bytes = files::readFile(source);
  files::writeAtomically(destination, bytes, 0644);
}

}  // namespace tavix
