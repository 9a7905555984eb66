#pragma once
// UIDealNumber: the pop-up in which the player types the number of a deal. A field shows the
// digits typed (the keyboard's text, Backspace takes the last one back), a line below says what
// is wrong (a key that is no digit, no number yet, a number out of range), and Deal (or Enter)
// hands a number in range to the data's callback and closes the box; Cancel closes it.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/input.h"
#include "ui/ui_popup.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

// What the player has typed, and whether it is a deal number.
class DealNumberEntry {
public:
    enum class Problem { None, NotADigit, Empty, OutOfRange };
    // More digits than a deal number has are not taken.
    static constexpr size_t kMaxDigits = 10;

    explicit DealNumberEntry(uint32_t maxNumber) : maxNumber_(maxNumber) {}
    // Takes the digits of `text`; NotADigit when it held anything else (which is dropped).
    Problem Type(std::string_view text);
    void Backspace();
    void Clear() { digits_.clear(); }
    const std::string& Digits() const { return digits_; }
    // The number typed, 1..maxNumber; 0 and the problem in *why otherwise.
    uint32_t Number(Problem* why) const;
    uint32_t MaxNumber() const { return maxNumber_; }

private:
    uint32_t maxNumber_;
    std::string digits_;
};

struct UDDealNumber {
    uint32_t maxNumber = 0;
    // Deals the number; the box closes after it.
    std::function<void(uint32_t number)> deal;
};

class UIDealNumber : public UIPopUp {
public:
    static constexpr const char* kAssetName = "UIDealNumber";
    static const char* ViewName() { return kAssetName; }

    engine::Text* promptText = nullptr;
    engine::Text* fieldText = nullptr;
    engine::Text* messageText = nullptr;
    engine::Button* dealButton = nullptr;
    engine::Button* cancelButton = nullptr;

    // Opens the box over the table; nullptr while no UI manager exists.
    static UIDealNumber* Show(uint32_t maxNumber, std::function<void(uint32_t)> deal);
    static engine::Node* Create(engine::Node* parent);
    static bool RegisterPrefab();

    void Init() override;
    void Refresh() override;
    void OnDestroy() override;

    // The keyboard's text and keys while the box is open (the engine's input signals call them).
    void OnText(const std::string& text);
    void OnKey(const engine::KeyEvent& key);
    // Deal: the callback with the number, or the problem shown and the box kept open.
    void OnDealClick();
    void OnCancelClick();
    const DealNumberEntry& Entry() const { return entry_; }
    // The problem shown under the field (None: no line).
    DealNumberEntry::Problem ShownProblem() const { return shown_; }

private:
    void ShowProblem(DealNumberEntry::Problem problem);
    void ShowDigits();
    bool Accepting() const { return isActived && !IsClosing(); }

    DealNumberEntry entry_{0};
    DealNumberEntry::Problem shown_ = DealNumberEntry::Problem::None;
    std::function<void(uint32_t)> deal_;
    uint64_t textListener_ = 0;
    uint64_t keyListener_ = 0;
};
