#pragma once
// A headless table scene over a preference store file: boots the scene from its start-up, deals
// a fixed order, and plays with pointer events at the cards' screen positions.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/headless.h"
#include "engine/preferences.h"
#include "engine/resources.h"
#include "play/game_manager.h"
#include "play/game_services.h"
#include "play/table_scene.h"
#include "solver/position.h"
#include "table/card.h"
#include "table/share_data.h"
#include "table/stack.h"

// Every library deal is the same fixed order.
class FixedDeals : public IDealSource {
public:
    explicit FixedDeals(std::vector<int> order) : order_(std::move(order)) {}
    std::optional<LevelDeal> Next(int) override { return LevelDeal{4242, order_}; }
    std::optional<LevelDeal> Daily(int, const engine::CivilTime&) override {
        return LevelDeal{4243, order_};
    }

private:
    std::vector<int> order_;
};

// Card ids per stack with faces: the whole visible state of the table.
struct BoardSnapshot {
    std::vector<std::vector<int>> ids;
    std::vector<std::vector<bool>> up;
    bool operator==(const BoardSnapshot&) const = default;
};

// What a run adds around the scene: options set before it is built (on its engine), and what
// follows once it exists (the app's layers above the table).
struct SceneExtras {
    std::function<void(TableSceneOptions&)> before;
    std::function<void(const TableScene&)> after;
};

// One process's life of the game: an engine, the scene and its store file.
class SceneRun {
public:
    SceneRun(const std::filesystem::path& store, IDealSource* deals, int width = 720,
             int height = 1280, bool loadingScreen = false, engine::Resources* resources = nullptr,
             const SceneExtras& extras = {});
    ~SceneRun();

    engine::HeadlessEngine& Headless() { return *headless_; }
    GameManager* Manager() const { return scene_.manager; }
    GameController* Controller() const { return scene_.controller; }
    const TableScene& Scene() const { return scene_; }
    ShareData& Board() const { return *scene_.board; }
    engine::Preferences& Prefs() { return *prefs_; }

    void Frames(int n) { headless_->Run(n); }
    // Runs frames until nothing is animating or playing by itself (at most `seconds`).
    bool Settle(double seconds = 10.0);
    BoardSnapshot Snapshot() const;
    solver::Position SolverPosition() const;

    // Pointer input at screen points.
    engine::Vec2 CardPoint(const Card* card) const;
    engine::Vec2 StackPoint(const Stack* stack) const;
    void Tap(engine::Vec2 p);
    void Drag(engine::Vec2 from, engine::Vec2 to);
    // Drags the card (with the cards above it) so that its centre lands on the target's top card
    // (or the empty stack).
    void DragCardTo(const Card* card, const Stack* target);
    // Plays one solver move ("M:14" or "T:from-index-to") with pointer events and lets it land.
    // Returns a failure text, empty on success.
    std::string PlayMove(const std::string& move);

private:
    std::unique_ptr<engine::Preferences> prefs_;
    std::unique_ptr<engine::HeadlessEngine> headless_;
    TableScene scene_;
};

// A deal order from a seed (element 0 at the bottom of the deal).
std::vector<int> SeededOrder(unsigned seed);
