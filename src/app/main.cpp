// The program entry: one application instance per session; a second launch presents its window.
#include <sys/prctl.h>
#include <sys/resource.h>

#include "app/tavix_application.h"
#include "platform/process/memory_policy.h"
#include "platform_ui/web/web_context.h"

int main(int argc, char** argv) {
  tavix::keepFreedMemoryForReuse();
  tavix::deferGraphicsDriver();
  // The process holds the sign-in vault's key and employers' passwords in memory: a crash writes no
  // core file, and other processes of the user cannot attach to read it. The web processes, started
  // afresh, keep their own settings.
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  auto application = tavix::TavixApplication::create();
  return application->run(argc, argv);
}
