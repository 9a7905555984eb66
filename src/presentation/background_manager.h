#pragma once
// BackgroundManager: the backdrop catalogue, the ids of the backdrops in display order.
//
// Created on first use (Instance()), which reads the text asset "text/bg" once: a CSV table
// whose "Id" column names each backdrop (also its picture "bg/<id>") and whose "Order" column
// gives the display order. The ids never change afterwards. A missing or empty catalogue is
// logged and leaves the list empty; damaged rows are logged and left out (see DataBg).
//
// The settings sit above this layer: the app hands GetBgIds() to them as the list of valid
// backdrops, and hands the settings' current backdrop back through SetCurrentBgIdSource so that
// RandomBgId can avoid it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/singleton.h"
#include "presentation/data_bg.h"

class BackgroundManager : public Singleton<BackgroundManager> {
public:
    static constexpr const char* kCatalogPath = "text/bg";

    // `currentBgIdSource` answers the current backdrop id (the scene hands in the settings').
    // Empty: the stored "Setting_Backdrop", or the first id when nothing valid is stored.
    explicit BackgroundManager(std::function<std::string()> currentBgIdSource = {})
        : currentBgIdSource_(std::move(currentBgIdSource)) {}
    // nullptr restores the default.
    void SetCurrentBgIdSource(std::function<std::string()> source) {
        currentBgIdSource_ = std::move(source);
    }

    const std::vector<std::string>& GetBgIds() const { return bgIds; }
    const std::vector<DataBg>& Bgs() const { return bgs; }
    // A uniformly random backdrop other than the current one; nothing when there is none.
    std::optional<std::string> RandomBgId() const;
    std::string CurrentBgId() const;

protected:
    void Init() override;

private:
    std::function<std::string()> currentBgIdSource_;
    std::vector<DataBg> bgs;
    std::vector<std::string> bgIds;
};
