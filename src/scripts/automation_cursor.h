#pragma once
// The automation cursor user script (installed at document start in every frame).
#include <string>

namespace tavix::scripts {

// The cursor script: a plain literal without placeholders; built once.
const std::string& automationCursorScript();

}  // namespace tavix::scripts
