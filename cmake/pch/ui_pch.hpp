// Precompiled header for the browser layer and above: the core set plus gtkmm and WebKit.
#pragma once
#include "core_pch.hpp"
#include <gtkmm.h>
#include <webkit2/webkit2.h>
