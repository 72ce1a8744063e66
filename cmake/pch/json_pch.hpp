// Precompiled header for targets that use GLib and JSON but no widgets.
#pragma once
#include <glib.h>
#include <gio/gio.h>
#include <nlohmann/json.hpp>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
