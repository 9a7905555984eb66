#pragma once
// UILoadingScene: the cover shown while the game's services come up at start.
//
// It is a component of the table scene (not a managed view). The table orchestrator sets
// loadComplete and the creation steps, then calls Show(). When the component starts it sets the
// frame rate, waits 0.3 s, shows the logo and plays its clip; the clip's end starts the loading
// routine, which counts from 0% to 100%, creating the managers in a fixed order on the way,
// waits 0.5 s, hides the cover and calls loadComplete.

#include <functional>

#include "engine/node.h"
#include "engine/routine.h"

namespace engine {
class Text;
class Image;
}  // namespace engine
class UIAnimation;

class UILoadingScene : public engine::Component {
public:
    // The work done at each step of the count. Each is optional; the app wires the managers
    // of the layers above the interface.
    struct Steps {
        std::function<void()> createSoundManager;    // at 20%
        std::function<void()> createSettingManager;  // at 30%
        std::function<void()> createPlayerManager;   // between 40% and 50%
        std::function<void()> createLevelManager;    // after the backdrop notice, at 75%
        std::function<void()> initSdk;               // at 78%
        std::function<void()> reportLoaded;          // analytics steps 1 and 2, before hiding
    };

    engine::Text* textLoading = nullptr;
    std::function<void()> loadComplete;
    // The logo's animation; its end event starts the loading routine.
    UIAnimation* logoAnim = nullptr;
    UIAnimation* animCallback = nullptr;
    // Shown when the logo clip starts.
    engine::Node* logo = nullptr;
    // Stretched from the left of the bar's track over the percentage (optional).
    engine::Image* progressFill = nullptr;
    Steps steps;

    // Builds the cover (inactive) under `parent`, stretched over it.
    static UILoadingScene* Create(engine::Node* parent);
    // Registers Create as the prefab "Prefabs/UILoadingScene" on the engine's resources.
    static constexpr const char* kPrefabPath = "Prefabs/UILoadingScene";
    static bool RegisterPrefab();

    void Show();
    bool IsShow() const;
    // The percentage shown last.
    int Percent() const { return percent_; }

    void Start() override;

private:
    engine::Routine LogoRoutine();
    engine::Routine LoadingRoutine();
    void SetPercent(int percent);
    bool loadingStarted_ = false;
    int percent_ = 0;
};
