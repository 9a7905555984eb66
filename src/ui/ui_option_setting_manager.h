/*
 * Forwards the options dialog's reads and writes to one SettingManager, behind the narrow
 * interface that the dialog knows. No value is cached here, so a read after a write goes back to
 * the manager. Each accessor tests the pointer first, which lets the dialog run the same code with
 * or without player data.
 */
#pragma once
// The options' settings over SettingManager: the scene makes one over its settings and hands it
// to the options dialog when it creates it.

#include "player/setting_manager.h"
#include "ui/ui_option_settings.h"

class UIOptionSettingManager : public IUIOptionSettings {
public:
    // Not owned; null reads the defaults and writes nothing.
    explicit UIOptionSettingManager(SettingManager* settings) : settings_(settings) {}
    bool IsAutoHint() const override { return S() && S()->IsAutoHint(); }
    void SetAutoHint(bool on) override {
        if (S()) S()->SetAutoHint(on);
    }
    // The fallback is 1, not 0, because the interface allows only 1 or 3.
    int GetDifficulty() const override { return S() ? S()->GetDifficulty() : 1; }
    void SetDifficulty(int difficulty) override {
        if (S()) S()->SetDifficulty(difficulty);
    }
    bool IsLeftHand() const override { return S() && S()->IsLeftHand(); }
    void SetLeftHand(bool on) override {
        if (S()) S()->SetLeftHand(on);
    }
    bool IsPlaySound() const override { return S() && S()->IsPlaySound(); }
    void SetSound(bool on) override {
        if (S()) S()->SetSound(on);
    }
    bool GetNotification() const override { return S() && S()->GetNotification(); }
    void SetNotification(bool on) override {
        if (S()) S()->SetNotification(on);
    }
    bool IsMagicWanbOpen() const override { return S() && S()->IsMagicWanbOpen(); }
    void SetMagicWanbOpen(bool on) override {
        if (S()) S()->SetMagicWanbOpen(on);
    }
    // Here a null manager means on: `!S() ||` yields true, the same default the interface gives,
    // while the other switches use `S() &&` and yield false.
    bool IsWinIndicator() const override { return !S() || S()->IsWinIndicator(); }
    void SetWinIndicator(bool on) override {
        if (S()) S()->SetWinIndicator(on);
    }
    bool IsSolverHint() const override { return S() && S()->IsSolverHint(); }
    void SetSolverHint(bool on) override {
        if (S()) S()->SetSolverHint(on);
    }
    bool IsAutoBackdrop() const override { return S() && S()->IsAutoBackdrop(); }
    int GetScreenOrientation() const override { return S() ? S()->GetScreenOrientation() : 0; }
    void SetScreenOrientation(int orientation) override {
        if (S()) S()->SetScreenOrientation(orientation);
    }
    std::string GetLanguage() const override { return S() ? S()->GetLanguage() : std::string(); }

private:
    SettingManager* S() const { return settings_; }
    // Must outlive this adapter, which dereferences it on each call and never resets it.
    SettingManager* settings_;
};
