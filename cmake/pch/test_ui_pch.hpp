// Precompiled header for browser and end-to-end suites, and unit suites of the UI layers.
#pragma once
#include "ui_pch.hpp"
#include <gtest/gtest.h>
#include <gmock/gmock.h>
