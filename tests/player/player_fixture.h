#pragma once
// A fresh player: an in-memory (or file) preference store bound for KXPlayerPrefs, a headless
// engine for the managers, and a manual wall clock. Restart() ends the run (managers die with
// the engine; the store keeps only what was flushed when it is a file) and starts a new one.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "common/temp_dir.h"
#include "engine/headless.h"
#include "engine/preferences.h"
#include "engine/wall_clock.h"
#include "foundation/event_manager.h"
#include "foundation/kx_player_prefs.h"
#include "player/player_hooks.h"
#include "player/player_manager.h"
#include "player/setting_manager.h"

class PlayerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::SetWallClock(&clock_);
        DataGameOpts::Reset();
        Start();
    }
    void TearDown() override {
        headless_.reset();
        KXPlayerPrefs::Bind(nullptr);
        store_.reset();
        engine::SetWallClock(nullptr);
        DataGameOpts::Reset();
    }

    void Start() {
        store_ = std::make_unique<engine::Preferences>(file_);
        KXPlayerPrefs::Bind(store_.get());
        headless_ = std::make_unique<engine::HeadlessEngine>();
        EventManager::Create();
    }
    void Restart() {
        headless_.reset();
        KXPlayerPrefs::Bind(nullptr);
        store_.reset();
        Start();
    }

    engine::Preferences& store() { return *store_; }
    // The managers are made on first use, as a scene would make them, after whatever the test
    // stored beforehand.
    PlayerManager& player() { return *PlayerManager::Create(); }
    SettingManager& settings() { return *SettingManager::Create(settingHooks_); }

    PlayerHooks settingHooks_;

    engine::ManualWallClock clock_{{2024, 3, 15, 12, 0, 0}};
    kxtest::TempDir dir_{"kx-player"};
    std::filesystem::path file_ = dir_ / "prefs.sqlite";
    std::unique_ptr<engine::Preferences> store_;
    std::unique_ptr<engine::HeadlessEngine> headless_;
};
