// A web-process extension for the browser tests that need the process behind a page: loaded beside
// the application's own extension (both sit in the folder the tests name in TAVIX_WEBEXT_DIR), it
// appends "<page id> <process id>" to the file named by TAVIX_TEST_WEB_PROCESS_IDS for every page
// its web process makes. A page that moves to another process is listed again; its last line is
// the process that shows it now. Nothing of this is part of the program.
#include <fcntl.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <string>

namespace {

void pageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  const char* file = g_getenv("TAVIX_TEST_WEB_PROCESS_IDS");
  if (file == nullptr || *file == '\0') return;
  const std::string line =
      std::to_string(webkit_web_page_get_id(page)) + " " + std::to_string(static_cast<long>(::getpid())) + "\n";
  const int out = ::open(file, O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (out < 0) return;
  // One write of a short line to a file opened for appending: lines of processes do not mix.
  (void)!::write(out, line.data(), line.size());
  ::close(out);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(&pageCreated), nullptr);
}
