#pragma once
// The portal search guard is built with the DOM library; see application_dom.h.
#include "scripts/application_dom.h"
