// Shared set-up of the platform tests: the headless backend, a manual clock and a
// clean window system for every test.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "platform/App.h"
#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/headless/Headless.h"

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::UseHeadlessBackend();
        plat::headless::Reset();
        clock_.emplace(1000);
    }
    void TearDown() override {
        plat::headless::Reset();
        clock_.reset();
    }
    plat::ManualClock& Clock() { return *clock_; }
    // For a test that needs real sleeps (another thread waking a wait).
    void UseRealClock() { clock_.reset(); }

private:
    std::optional<plat::ManualClock> clock_;
};
