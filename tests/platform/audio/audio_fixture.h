// Shared set-up for the audio tests: the main bundle pointed at a temporary folder that the
// test fills with WAV files, and the log lines written meanwhile.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/bundle.h"
#include "sound/wav_file.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Silent real-time playback unless the run asks for another driver; set here as well as
        // by CTest so the binary also works when run by hand.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        savedFolders_ = platform::Bundle::main().searchFolders();
        platform::Bundle::main().setSearchFolders({bundle_.path()});
        std::filesystem::create_directories(bundle_ / "sounds");
    }
    void TearDown() override {
        platform::Bundle::main().setSearchFolders(savedFolders_);
    }

    // Writes sounds/<name>.wav: a 440 Hz tone of `seconds` at 22050 Hz.
    void writeTone(const std::string& name, double seconds) {
        std::vector<int16_t> samples(static_cast<size_t>(seconds * 22050));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t>(8000.0 * std::sin(6.283185307179586 * 440.0 * i / 22050.0));
        artgen::sound::writeWav(bundle_ / "sounds" / (name + ".wav"), samples, 22050);
    }

    std::vector<std::string> logLinesMentioning(const std::string& text) { return log_.linesWith(text); }

    // Polls `condition` while the dummy driver plays in real time; false if it never holds.
    static bool eventually(const std::function<bool()>& condition) { return testsupport::waitUntil(condition); }

    testsupport::TempDir bundle_;

private:
    std::vector<std::filesystem::path> savedFolders_;
    testsupport::LogCapture log_;
};
