// Precompiled header for targets that use GTK, WebKit and JSON.
#pragma once
#include <gtkmm.h>
#include <webkit2/webkit2.h>
#include <nlohmann/json.hpp>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
