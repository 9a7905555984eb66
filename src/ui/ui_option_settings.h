#pragma once
// The player settings the options dialog and the language picker read and write, as a narrow
// interface: the interface layer does not link the player data. The app installs the adapter
// over SettingManager (ui_option_setting_manager.h); tests install their own.

#include <string>

class IUIOptionSettings {
public:
    virtual ~IUIOptionSettings() = default;
    virtual bool IsAutoHint() const = 0;
    virtual void SetAutoHint(bool on) = 0;
    virtual int GetDifficulty() const = 0;  // 1 or 3
    virtual void SetDifficulty(int difficulty) = 0;
    virtual bool IsLeftHand() const = 0;
    virtual void SetLeftHand(bool on) = 0;
    virtual bool IsPlaySound() const = 0;
    virtual void SetSound(bool on) = 0;
    virtual bool GetNotification() const = 0;
    virtual void SetNotification(bool on) = 0;
    virtual bool IsMagicWanbOpen() const = 0;
    virtual void SetMagicWanbOpen(bool on) = 0;
    virtual bool IsAutoBackdrop() const = 0;
    virtual int GetScreenOrientation() const = 0;
    virtual void SetScreenOrientation(int orientation) = 0;
    // The "can this still be won?" mark, and the solver's hints (settings added later: an
    // implementation without them keeps the defaults, mark on and solver hints off).
    virtual bool IsWinIndicator() const { return true; }
    virtual void SetWinIndicator(bool) {}
    virtual bool IsSolverHint() const { return false; }
    virtual void SetSolverHint(bool) {}
    // The stored language name.
    virtual std::string GetLanguage() const = 0;
};
