#pragma once
// UITipGuide: the four-page guide to the game, paged by swiping or with the arrow buttons.
//
// It opens by itself on the first deal of a new player (style FirstOpen: no close button, a
// skip button instead) and from the options (style Option: a close button). The page list
// never snaps by itself while it moves; when a drag ends the guide decides: a slow drag (under
// 50 reference pixels a second) settles on the nearest page, a faster one turns at most one
// page in the direction it moves. The dots light the nearest page.
//
// The data handed to Show is a UITipGuide::Style, or its value as int.

#include <functional>
#include <vector>

#include "ui/ui_dialog.h"

namespace engine {
class Button;
class ScrollRect;
struct PointerEventData;
}  // namespace engine

struct UIGuideDotElem {
    engine::Node* mDotElemRoot = nullptr;
    engine::Node* mDotOn = nullptr;
};

// One page of the list: the template holds every page's picture group, and a page shows only
// its own.
class UITipGuideItem : public engine::Component {
public:
    std::vector<engine::Node*> mGuideList;

    static engine::Node* Create(engine::Node* parent, engine::Vec2 size);
    void ShowPage(int page);
    // Portrait: the picture above, the text below. Landscape (a wide, low page): the picture on
    // the left half, the text on the right, so that neither covers the other.
    void Arrange(bool landscape, engine::Vec2 pageSize);
};

struct UITipGuideHooks {
    // The guide seen by a new player, with the page reached (1 to 4).
    std::function<void(int page)> reportGuide;
    // An analytics step (7: the guide closed).
    std::function<void(int step)> reportStep;
};

class UITipGuide : public UIDialog {
public:
    enum class Style : int { Option = 0, FirstOpen = 1 };
    static constexpr const char* kAssetName = "UITipGuide";
    static constexpr int kPageCount = 4;
    // So high that the list never snaps on its own while it moves.
    static constexpr float kListSnapVelocity = 99999.0f;
    // Below this speed a drag settles on the nearest page.
    static constexpr float kSlowDragSpeed = 50.0f;
    static constexpr int kCloseStep = 7;

    UITipGuideHooks hooks;

    engine::ScrollRect* scrollRect = nullptr;
    engine::Node* pageContent = nullptr;
    engine::Button* mClose2Btn = nullptr;
    engine::Button* mSkinBtn = nullptr;
    engine::Button* mPreBtn = nullptr;
    engine::Button* mNextBtn = nullptr;
    engine::Node* mDotsRoot = nullptr;

    int pageCount = kPageCount;
    int currentPage = 0;
    std::vector<UIGuideDotElem> mDotElemList;
    Style style = Style::Option;
    double startTime = 0.0;
    int logTurnPage = 0;

    static engine::Node* Create(engine::Node* parent, UITipGuideHooks collaborators = {});
    static bool RegisterPrefab(UITipGuideHooks collaborators = {});

    void Init() override;
    void Layout() override;
    void Refresh() override;
    void OnClose() override;

    void OnNextClick();
    void OnPreClick();
    void OnEndDrag(engine::PointerEventData& e);
    void OnNearestPageChanged(int page);
    void OnSnapFinished(int page);

private:
    void UpdateArrows();
    void LightDot(int page);
    // Sizes the pages to the viewport and lines them up side by side.
    void PlacePages();
};
