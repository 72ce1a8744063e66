// Precompiled header for the UI-free layers (platform core, model, service, cloud, scripts and the
// stores): GLib, GIO, sigc++, JSON and the standard library. No GTK or WebKit header may appear here.
#pragma once
#include <glib.h>
#include <gio/gio.h>
#include <sigc++/sigc++.h>
#include <nlohmann/json.hpp>
#include <algorithm>
#include <chrono>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
