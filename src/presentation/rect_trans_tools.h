#pragma once
// RectTransTools: conversions between screen points and interface rectangles.
//
// Interface canvases are drawn straight onto the screen (no camera): world space is screen
// points, origin bottom left, y up, so these conversions are exact inverses of what the
// renderer draws. The main camera is therefore always absent; GetMainCamera() is kept for
// callers that pass it on.
//
// The game root (the node tagged "GameRoot", whose canvas holds the table) is looked up on
// first use and remembered until that node is destroyed.

#include "engine/math.h"

namespace engine {
class Canvas;
class Node;
}  // namespace engine

class Camera;

class RectTransTools {
public:
    static constexpr const char* kGameRootTag = "GameRoot";

    static engine::Node* GetGameRoot();
    static engine::Canvas* GetGameRootCanvas();
    // Always nullptr: overlay canvases need no camera.
    static Camera* GetMainCamera();

    // The screen point in the rectangle's own space (origin at its pivot). False when the
    // rectangle (or a parent) is scaled to nothing.
    static bool ScreenPointToLocalPoint(const engine::Node* rect, engine::Vec2 screenPoint,
                                        engine::Vec2* localPoint);
    static bool ScreenPointToLocalPointInGameRoot(engine::Vec2 screenPoint,
                                                  engine::Vec2* localPoint);
    // The screen rectangle from the lower-left to the upper-right world corner.
    static engine::Rect RectTransformToScreenSpace(const engine::Node* rect);
    static bool RectangleContainsScreenPoint(const engine::Node* rect, engine::Vec2 screenPoint);
    // `from`'s position expressed as an anchored position of `to`.
    static engine::Vec2 SwitchToRectTransform(const engine::Node* from, const engine::Node* to);
    static engine::Vec2 SwitchToGameRootRectTransform(const engine::Node* from);

private:
    friend class GameRootWatch;
    static engine::Node* gameRoot_;
};
