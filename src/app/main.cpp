// The program entry: one application instance per session; a second launch presents its window.
#include "app/tavix_application.h"

int main(int argc, char** argv) {
  auto application = tavix::TavixApplication::create();
  return application->run(argc, argv);
}
