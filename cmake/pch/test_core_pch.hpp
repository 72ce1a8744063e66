// Precompiled header for unit-test suites of the UI-free layers.
#pragma once
#include "core_pch.hpp"
#include <gtest/gtest.h>
#include <gmock/gmock.h>
