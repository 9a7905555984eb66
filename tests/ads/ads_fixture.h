#pragma once
// A headless engine whose assets are a temporary folder the test writes "Text/default" into, and
// a clean notice bus.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

#include "ads/remote_config_provider.h"
#include "common/temp_dir.h"
#include "engine/headless.h"
#include "engine/resources.h"
#include "foundation/messenger.h"

namespace adstest {

class AdsTest : public ::testing::Test {
protected:
    AdsTest() : resources_({assets_.path()}) {
        Messenger::eventTable.clear();
        head_->resources = &resources_;
    }
    ~AdsTest() override { Messenger::eventTable.clear(); }

    // Writes the shipped configuration file.
    void WriteDefault(const std::string& text) {
        std::filesystem::create_directories(assets_ / "Text");
        std::ofstream(assets_ / "Text" / "default.csv", std::ios::binary) << text;
    }

    kxtest::TempDir assets_{"kx-ads"};
    engine::Resources resources_;
    engine::HeadlessEngine head_;
};

// A provider whose values and readiness the test sets (ready from a time on); it can be made to throw on typed reads.
class FakeProvider : public KX::RemoteConfigProvider {
public:
    // Ready from `readyAtSeconds` of the engine's clock on.
    explicit FakeProvider(KX::RemoteMode mode, double readyAtSeconds = 0)
        : mode_(mode), readyAt_(readyAtSeconds) {}
    void Init() override { ++inits; }
    bool Ready() override {
        return !never && engine::Current().GetTime().unscaledTime >= readyAt_ - 1e-6;
    }
    KX::RemoteMode GetMode() override { return mode_; }
    std::string GetValue(const std::string& key) override { return Lookup(key); }
    double DoubleValue(const std::string& key) override {
        Throw();
        return std::stod(Lookup(key).empty() ? "0" : Lookup(key));
    }
    bool BoolValue(const std::string& key) override {
        Throw();
        return Lookup(key) == "true";
    }
    std::string StringValue(const std::string& key) override {
        Throw();
        return Lookup(key);
    }

    std::map<std::string, std::string> values;
    bool throws = false;
    bool never = false;
    int inits = 0;

private:
    std::string Lookup(const std::string& key) const {
        const auto it = values.find(key);
        return it == values.end() ? "" : it->second;
    }
    void Throw() const {
        if (throws) throw std::runtime_error("service gone");
    }
    KX::RemoteMode mode_;
    double readyAt_;
};

}  // namespace adstest
