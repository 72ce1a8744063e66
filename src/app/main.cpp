// The program entry: one application instance per session; a second launch presents its window.
#include "app/tavix_application.h"
#include "platform/process/memory_policy.h"

int main(int argc, char** argv) {
  tavix::keepFreedMemoryForReuse();
  auto application = tavix::TavixApplication::create();
  return application->run(argc, argv);
}
