// Shared helpers of the foundation tests: a capture of the engine console and
// a fixture that gives each test a fresh logger whose passes the test steps.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "foundation/EngineBridge.h"
#include "foundation/LogSystem.h"
#include "foundation/QuarnLogging.h"

namespace foundation_test {

using Quarn::Bridge::ConsoleEntry;

struct ConsoleLine {
    ConsoleEntry entry;
    std::string text;
};

class ConsoleCapture {
public:
    ConsoleCapture() { Install(); }
    // (Re)installs the capture, after an engine reset dropped it.
    void Install() {
        Quarn::Bridge::SetConsoleHook([this](ConsoleEntry e, std::string_view t) {
            std::lock_guard lock(mutex_);
            lines_.push_back({e, std::string(t)});
        });
    }
    ~ConsoleCapture() { Quarn::Bridge::SetConsoleHook(nullptr); }
    std::vector<ConsoleLine> Lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    size_t Count() {
        std::lock_guard lock(mutex_);
        return lines_.size();
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }
    bool Contains(std::string_view needle) {
        std::lock_guard lock(mutex_);
        for (auto& l : lines_)
            if (l.text.find(needle) != std::string::npos) return true;
        return false;
    }
    size_t CountContaining(std::string_view needle) {
        std::lock_guard lock(mutex_);
        size_t n = 0;
        for (auto& l : lines_)
            if (l.text.find(needle) != std::string::npos) ++n;
        return n;
    }

private:
    std::mutex mutex_;
    std::vector<ConsoleLine> lines_;
};

// The text of a line before its stack-trace block.
inline std::string WithoutTrace(const std::string& line) {
    size_t cut = line.find("\n堆栈信息:\n");
    return cut == std::string::npos ? line : line.substr(0, cut);
}

// A logger without a worker: the test writes queued items with Flush().
class LoggerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Quarn::QuarnLogging::ResetForTests(false);
        Quarn::LogSystem::ResetForTests();
    }
    void TearDown() override {
        Quarn::QuarnLogging::GlobalEnableStackTrace = true;
        Quarn::QuarnLogging::ResetForTests(false);
    }
    // Runs passes until the queue is empty; returns the number of passes.
    int Flush() {
        int passes = 0;
        while (Quarn::QuarnLogging::Instance().QueuedCount() > 0) {
            Quarn::QuarnLogging::Instance().UpdateFrame();
            ++passes;
        }
        return passes;
    }
    ConsoleCapture console;
};

// A clean engine and a stepped logger per test.
class EngineFixture : public LoggerFixture {
protected:
    void SetUp() override {
        engine::ResetForTests();
        console.Install();
        LoggerFixture::SetUp();
    }
    void TearDown() override {
        LoggerFixture::TearDown();
        engine::ResetForTests();
    }
    void Frame(float dt = 0.02f) { engine::Engine::Tick(dt); }
    void Frames(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }
};

}  // namespace foundation_test
