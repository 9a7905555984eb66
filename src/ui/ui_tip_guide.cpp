/*
 * Draws the guide's pages from small cards and icons, and turns them by drag or arrow. Create
 * makes the node tree and stores its parts in the view; Init then fills the list with pages and
 * connects the listeners, and Layout sizes the pages to the viewport. Arrow taps set currentPage
 * and ask the scroll rect to slide there, while a drag only picks a target page in OnEndDrag. In
 * both cases the scroll rect's callbacks bring currentPage, the dots and the buttons in line with
 * what is on screen.
 */
#include "ui/ui_tip_guide.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/components.h"
#include "engine/engine.h"
#include "ui/ui_message_box_text.h"
#include "ui/ui_prefabs.h"
#include "ui/ui_widgets.h"

namespace {

constexpr float kTopBarHeight = 96.0f;
// The strip under the page list that holds the dots, the arrows and the skip button.
constexpr float kBottomBand = 150.0f;
constexpr float kViewportMargin = 20.0f;
constexpr engine::Vec2 kArrowSize{72.0f, 72.0f};
constexpr engine::Vec2 kMiniCard{96.0f, 132.0f};
constexpr engine::Color kDotOff = engine::Color::FromRGBA8(190, 190, 190);
constexpr engine::Color kSlot = engine::Color::FromRGBA8(20, 98, 64, 90);
constexpr engine::Color kCardBack = engine::Color::FromRGBA8(40, 80, 160);

struct MiniCard {
    const char* rank;
    const char* suit;  // UTF-8
    bool red;
};

// A small card face drawn with the panel picture and its rank and suit.
engine::Node* MakeMiniCard(engine::Node* parent, const MiniCard& card, engine::Vec2 position,
                           float rotation = 0.0f) {
    engine::Node* node = parent->AddChild(std::string("Card-") + card.rank);
    node->SetSize(kMiniCard);
    node->anchoredPosition = position;
    node->localRotation = rotation;
    // The pictures take no pointer hits, here and in the helpers below, so a drag that starts on a
    // card still reaches the page list.
    ui::AddImage(node, "Panel", ui::palette::kCardFace)->raycastTarget = false;
    const engine::Color ink = card.red ? ui::palette::kSuitRed : ui::palette::kSuitBlack;
    engine::Text* rank = ui::MakeLabel(node, "Rank", card.rank, {60.0f, 40.0f}, 30, ink);
    rank->bold = true;
    // The rank is tied to the upper left corner, where it stays readable when another card covers
    // the lower part.
    rank->node()->anchorMin = rank->node()->anchorMax = {0.0f, 1.0f};
    rank->node()->anchoredPosition = {28.0f, -24.0f};
    engine::Text* pip = ui::MakeLabel(node, "Pip", card.suit, {80.0f, 80.0f}, 54, ink);
    pip->fontFamily = "DejaVu Sans";  // a face known to carry the suit signs
    pip->node()->anchoredPosition = {0.0f, -14.0f};
    return node;
}

engine::Node* MakeCardBack(engine::Node* parent, engine::Vec2 position) {
    engine::Node* node = parent->AddChild("Stock");
    node->SetSize(kMiniCard);
    node->anchoredPosition = position;
    ui::AddImage(node, "", kCardBack)->raycastTarget = false;
    return node;
}

engine::Node* MakeSlot(engine::Node* parent, engine::Vec2 position) {
    engine::Node* node = parent->AddChild("Slot");
    node->SetSize(kMiniCard);
    node->anchoredPosition = position;
    ui::AddImage(node, "", kSlot)->raycastTarget = false;
    return node;
}

// The four picture groups, one per page.
void BuildFoundations(engine::Node* group) {
    const MiniCard aces[] = {{"A", "\u2660", false},
                             {"A", "\u2665", true},
                             {"2", "\u2663", false},
                             {"3", "\u2666", true}};
    for (int i = 0; i < 4; ++i) {
        // The centres are at -165, -55, 55 and 165; cards 96 wide leave gaps of 14 and the row is
        // centred.
        const float x = -165.0f + 110.0f * static_cast<float>(i);
        MakeSlot(group, {x, 0.0f});
        MakeMiniCard(group, aces[i], {x, 0.0f});
    }
}

void BuildTableau(engine::Node* group) {
    const MiniCard run[] = {{"K", "\u2660", false},
                            {"Q", "\u2665", true},
                            {"J", "\u2663", false},
                            {"10", "\u2666", true}};
    MakeCardBack(group, {-60.0f, 80.0f});
    // Each card sits 44 lower than the one before, at y = 40, -4, -48 and -92. The rank label ends
    // 44 below a card's top edge, so it just fits in the strip left uncovered.
    for (int i = 0; i < 4; ++i)
        MakeMiniCard(group, run[i], {-60.0f + 0.0f, 40.0f - 44.0f * static_cast<float>(i)});
    MakeSlot(group, {90.0f, 80.0f});
    MakeMiniCard(group, {"K", "\u2665", true}, {90.0f, 80.0f});
}

void BuildStock(engine::Node* group) {
    MakeCardBack(group, {-130.0f, 0.0f});
    // A second back, shifted by 4 units each way, makes the stock look like a pile.
    MakeCardBack(group, {-126.0f, 4.0f});
    const MiniCard drawn[] = {
        {"5", "\u2663", false}, {"9", "\u2665", true}, {"7", "\u2660", false}};
    // The drawn cards fan out: x = 20, 60 and 100, turned by -6, 0 and 6.
    for (int i = 0; i < 3; ++i)
        MakeMiniCard(group, drawn[i], {20.0f + 40.0f * static_cast<float>(i), 0.0f},
                     -6.0f + 6.0f * i);
}

void BuildPowerUps(engine::Node* group) {
    const char* icons[] = {"Icon-Hint", "Icon-Undo", "Icon-MagicWand", "Icon-Shuffle"};
    for (int i = 0; i < 4; ++i) {
        engine::Node* bubble = group->AddChild(icons[i]);
        bubble->SetSize({104.0f, 104.0f});
        // The centres run from -180 to 180 in steps of 120, which leaves 16 between bubbles 104
        // wide.
        bubble->anchoredPosition = {-180.0f + 120.0f * static_cast<float>(i), 0.0f};
        ui::AddImage(bubble, "Button-Green", ui::palette::kButton)->raycastTarget = false;
        engine::Node* icon = bubble->AddChild("Icon");
        icon->SetSize({76.0f, 76.0f});
        auto* image = ui::AddImage(icon, icons[i], ui::palette::kToggleKnob);
        image->preserveAspect = true;
        image->raycastTarget = false;
    }
}

engine::Button* MakeArrow(engine::Node* parent, const char* name, const char* sprite,
                          const char* fallback, float anchorX) {
    // The text sign is used only when the arrow picture cannot be loaded, so the two are not drawn
    // over each other.
    const bool drawn = ui::LoadUISprite(sprite) != nullptr;
    engine::Button* button =
        ui::MakeButton(parent, name, drawn ? "" : fallback, kArrowSize, {}, sprite);
    engine::Node* node = button->node();
    node->anchorMin = node->anchorMax = {anchorX, 0.0f};
    node->pivot = {0.5f, 0.0f};
    // The offset points inwards from whichever side the arrow is anchored to. With the pivot at
    // the bottom, the arrow covers heights 40 to 112, inside the bottom band.
    node->anchoredPosition = {anchorX < 0.5f ? 70.0f : -70.0f, 40.0f};
    // SetArrow fades the arrow through this group, picture and sign together.
    node->AddComponent<engine::CanvasGroup>();
    return button;
}

// Accepts the style itself or its int value. Missing data, or an int other than that of FirstOpen,
// gives Option, so the guide then has its close button.
UITipGuide::Style StyleOf(const UIView& view) {
    if (const auto* style = view.DataAs<UITipGuide::Style>()) return *style;
    if (const int* value = view.DataAs<int>()) {
        return *value == static_cast<int>(UITipGuide::Style::FirstOpen)
                   ? UITipGuide::Style::FirstOpen
                   : UITipGuide::Style::Option;
    }
    return UITipGuide::Style::Option;
}

void SetArrow(engine::Button* button, bool enabled) {
    if (!button) return;
    // At the first or last page the arrow stays in view, dimmed and without effect, rather than
    // vanishing.
    button->interactable = enabled;
    if (auto* group = button->node()->GetComponent<engine::CanvasGroup>())
        group->alpha = enabled ? 1.0f : 0.35f;
}

}  // namespace

engine::Node* UITipGuideItem::Create(engine::Node* parent, engine::Vec2 size) {
    engine::Node* root = parent->AddChild("UITipGuideItem");
    root->SetSize(size);
    auto* item = root->AddComponent<UITipGuideItem>();
    // The order fixes which picture goes with which text: entry i belongs to "Guide" i + 1 and
    // "guide.page" i + 1. A change of kPageCount needs a matching number of builders.
    void (*builders[])(engine::Node*) = {BuildFoundations, BuildTableau, BuildStock, BuildPowerUps};
    for (int i = 0; i < UITipGuide::kPageCount; ++i) {
        engine::Node* group = root->AddChild("Guide" + std::to_string(i + 1));
        ui::Stretch(group);
        engine::Node* picture = group->AddChild("Picture");
        picture->anchorMin = picture->anchorMax = {0.5f, 1.0f};
        picture->SetSize({500.0f, 300.0f});
        // These are the portrait values; Arrange sets them again once the page has its real size.
        picture->anchoredPosition = {0.0f, -250.0f};
        picture->localScale = {1.3f, 1.3f};
        builders[i](picture);
        engine::Text* text =
            ui::MakeLabel(group, "Text", "", {0.0f, 0.0f}, 32, ui::palette::kDarkLabel);
        engine::Node* textNode = text->node();
        textNode->anchorMin = {0.0f, 0.0f};
        textNode->anchorMax = {1.0f, 0.0f};
        textNode->pivot = {0.5f, 0.0f};
        textNode->sizeDelta = {-60.0f, 240.0f};
        textNode->anchoredPosition = {0.0f, 20.0f};
        ui::BindText(text, "guide.page" + std::to_string(i + 1));
        item->mGuideList.push_back(group);
    }
    return root;
}

void UITipGuideItem::Arrange(bool landscape, engine::Vec2 pageSize) {
    constexpr engine::Vec2 kPicture{500.0f, 300.0f};
    constexpr float kPortraitScale = 1.3f;
    constexpr float kGap = 20.0f;
    // Arranges the hidden groups too, so a later ShowPage needs no new layout.
    for (engine::Node* group : mGuideList) {
        engine::Node* picture = group->Find("Picture");
        engine::Node* text = group->Find("Text");
        if (!picture || !text) continue;
        // Portrait sets every value anew, because the page may have been in landscape before and
        // the two use different anchors.
        if (!landscape) {
            picture->anchorMin = picture->anchorMax = {0.5f, 1.0f};
            picture->anchoredPosition = {0.0f, -250.0f};
            picture->localScale = {kPortraitScale, kPortraitScale};
            text->anchorMin = {0.0f, 0.0f};
            text->anchorMax = {1.0f, 0.0f};
            text->pivot = {0.5f, 0.0f};
            text->sizeDelta = {-60.0f, 240.0f};
            text->anchoredPosition = {0.0f, 20.0f};
            continue;
        }
        // Takes the largest scale that fits the height and the left half with a gap of 20 around
        // it, capped at 1.3. A page of 1200 by 500 allows 460 / 300 = 1.53 by height and 560 / 500
        // = 1.12 by width, so 1.12 is used.
        const float scale = std::min({kPortraitScale, (pageSize.y - 2 * kGap) / kPicture.y,
                                      (pageSize.x * 0.5f - 2 * kGap) / kPicture.x});
        picture->anchorMin = picture->anchorMax = {0.25f, 0.5f};
        picture->anchoredPosition = {0.0f, 0.0f};
        picture->localScale = {scale, scale};
        text->anchorMin = {0.5f, 0.0f};
        text->anchorMax = {1.0f, 1.0f};
        text->pivot = {0.5f, 0.5f};
        text->sizeDelta = {-2 * kGap, -2 * kGap};
        text->anchoredPosition = {0.0f, 0.0f};
    }
}

void UITipGuideItem::ShowPage(int page) {
    // Page numbers start at 0 here; a number outside the list hides every group.
    for (size_t i = 0; i < mGuideList.size(); ++i)
        mGuideList[i]->SetActive(static_cast<int>(i) == page);
}

engine::Node* UITipGuide::Create(engine::Node* parent, UITipGuideHooks collaborators) {
    engine::Node* root = ui::MakeDialogSkeleton(parent, kAssetName, "");
    engine::Node* panel = root->Find("Panel");
    if (engine::Node* title = root->Find("Panel/TopBar/Title")) {
        ui::BindText(title->GetComponent<engine::Text>(), "guide.title");
    }
    auto* view = root->AddComponent<UITipGuide>();
    view->hooks = std::move(collaborators);

    engine::Node* viewport = panel->AddChild("PageList");
    viewport->anchorMin = {0.0f, 0.0f};
    viewport->anchorMax = {1.0f, 1.0f};
    // Leaves 150 free at the bottom and 96 + 20 = 116 at the top. The height shrinks by the sum,
    // 266, and the centre moves up by half the difference, (150 - 116) / 2 = 17.
    viewport->sizeDelta = {-2 * kViewportMargin, -(kTopBarHeight + kBottomBand + kViewportMargin)};
    viewport->anchoredPosition = {0.0f, (kBottomBand - kTopBarHeight - kViewportMargin) * 0.5f};
    viewport->AddComponent<engine::Image>()->color = engine::Color::Clear();
    // The mask cuts off the neighbouring pages at the viewport's edges.
    viewport->AddComponent<engine::Mask>()->showMaskGraphic = false;
    engine::Node* content = viewport->AddChild("Content");
    content->anchorMin = content->anchorMax = {0.0f, 0.5f};
    // With anchor and pivot on the left edge, the content's x is 0 at the first page and falls as
    // later pages come into view. OnEndDrag relies on this.
    content->pivot = {0.0f, 0.5f};
    auto* scroll = viewport->AddComponent<engine::ScrollRect>();
    scroll->content = content;

    engine::Node* dots = panel->AddChild("Dots");
    dots->anchorMin = dots->anchorMax = {0.5f, 0.0f};
    dots->SetSize({160.0f, 24.0f});
    // The dots reach from 118 to 142, between the top of the skip button at 116 and the end of the
    // band at 150.
    dots->anchoredPosition = {0.0f, 130.0f};
    for (int i = 0; i < kPageCount; ++i) {
        engine::Node* dot = dots->AddChild("Dot" + std::to_string(i + 1));
        dot->SetSize({20.0f, 20.0f});
        dot->anchoredPosition = {-60.0f + 40.0f * static_cast<float>(i), 0.0f};
        ui::AddImage(dot, "", kDotOff)->raycastTarget = false;
        // The lit dot lies over the grey one, so LightDot only has to switch this child on or off.
        engine::Node* on = dot->AddChild("On");
        on->SetSize({20.0f, 20.0f});
        ui::AddImage(on, "", ui::palette::kButton)->raycastTarget = false;
    }

    view->mPreBtn = MakeArrow(panel, "PreButton", "Arrow-Prev", "<", 0.0f);
    view->mNextBtn = MakeArrow(panel, "NextButton", "Arrow-Next", ">", 1.0f);
    engine::Button* skip = ui::MakeButton(panel, "SkipButton", ui::Localized("guide.skip"),
                                          {220.0f, 80.0f}, {}, "Button-Gray");
    skip->node()->anchorMin = skip->node()->anchorMax = {0.5f, 0.0f};
    skip->node()->pivot = {0.5f, 0.0f};
    skip->node()->anchoredPosition = {0.0f, 36.0f};
    if (engine::Node* label = skip->node()->Find("Label")) {
        ui::BindText(label->GetComponent<engine::Text>(), "guide.skip");
    }
    view->mSkinBtn = skip;
    if (engine::Node* close = root->Find("Panel/TopBar/CloseButton"))
        view->mClose2Btn = close->GetComponent<engine::Button>();
    view->scrollRect = scroll;
    view->pageContent = content;
    view->mDotsRoot = dots;
    // The tree starts hidden; showing it is left to the code that opens the view.
    root->SetActive(false);
    return root;
}

bool UITipGuide::RegisterPrefab(UITipGuideHooks collaborators) {
    return ui::RegisterPrefab(std::string("Prefabs/") + kAssetName,
                              [collaborators = std::move(collaborators)](engine::Node* parent) {
                                  // The registered function keeps its own hooks and hands a copy
                                  // to each guide it makes.
                                  return Create(parent, collaborators);
                              });
}

void UITipGuide::Init() {
    // The dialog wires its own top-bar close button.
    UIDialog::Init();
    // The page set-up is done once here rather than when the node starts, so that it is in
    // place before the first Refresh unlocks the horizontal scroll.
    if (scrollRect) {
        scrollRect->horizontal = false;
        scrollRect->vertical = false;
        scrollRect->paged = false;
        // The guide picks the page to snap to in OnEndDrag, so the list must not choose one by its
        // own speed rule.
        scrollRect->snapVelocityThreshold = kListSnapVelocity;
    }
    currentPage = 0;
    pageCount = kPageCount;
    // Emptied first, so that the list holds one entry per dot. The entries are plain pointers; the
    // nodes belong to the tree.
    mDotElemList.clear();
    if (mDotsRoot) {
        // Children are read in the order Create added them, which makes a dot's index its page
        // number.
        for (auto& child : mDotsRoot->children())
            mDotElemList.push_back({child.get(), child->Find("On")});
    }
    if (pageContent) {
        for (int i = 0; i < pageCount; ++i) {
            engine::Node* page = ui::InstantiatePrefab("Prefabs/UITipGuideItem", pageContent);
            // The size is only a starting value; PlacePages replaces it with the viewport's.
            if (!page) page = UITipGuideItem::Create(pageContent, {600.0f, 700.0f});
            page->name = "Page" + std::to_string(i + 1);
            if (auto* item = page->GetComponent<UITipGuideItem>()) item->ShowPage(i);
        }
    }
    if (scrollRect) {
        scrollRect->onEndDrag.AddListener([this](engine::PointerEventData& e) { OnEndDrag(e); });
        scrollRect->onNearestPageChanged.AddListener(
            [this](int page) { OnNearestPageChanged(page); });
        scrollRect->onSnapFinished.AddListener([this](int page) { OnSnapFinished(page); });
    }
    // No page change has been reported yet, so the buttons and the first dot are set by hand.
    UpdateArrows();
    LightDot(currentPage);
    if (mPreBtn) mPreBtn->onClick.AddListener([this] { OnPreClick(); });
    if (mNextBtn) mNextBtn->onClick.AddListener([this] { OnNextClick(); });
    if (mSkinBtn) mSkinBtn->onClick.AddListener([this] { Hide(); });
    // Unscaled time keeps running when the game's time is slowed or paused. Without a running
    // engine the start is 0.
    startTime = engine::HasCurrent() ? engine::Current().GetTime().unscaledTime : 0.0;
}

void UITipGuide::Layout() {
    UIDialog::Layout();
    style = StyleOf(*this);
    const bool firstOpen = style == Style::FirstOpen;
    // Exactly one of the two ways out is shown: the close button for Option, the skip button for
    // FirstOpen.
    if (mClose2Btn) mClose2Btn->node()->SetActive(!firstOpen);
    if (mSkinBtn) mSkinBtn->node()->SetActive(firstOpen);
    PlacePages();
}

void UITipGuide::Refresh() {
    if (scrollRect) scrollRect->horizontal = true;
}

void UITipGuide::PlacePages() {
    if (!scrollRect || !pageContent) return;
    // The width is read anew at each layout, because a turn of the screen changes it.
    const engine::Vec2 size = scrollRect->node()->RectSize();
    float x = 0.0f;
    for (auto& child : pageContent->children()) {
        child->anchorMin = child->anchorMax = {0.0f, 0.5f};
        child->pivot = {0.0f, 0.5f};
        child->SetSize(size);
        child->anchoredPosition = {x, 0.0f};
        if (auto* item = child->GetComponent<UITipGuideItem>()) item->Arrange(isLandscape, size);
        // With a viewport 600 wide the pages start at 0, 600, 1200 and 1800, and the content
        // becomes 2400 wide.
        x += size.x;
    }
    pageContent->SetSize({x, size.y});
    // Comes after the resizing, since the page positions depend on it. Jumping without a slide
    // keeps the same page in view when the screen is turned.
    scrollRect->SnapToPage(currentPage, false);
}

void UITipGuide::OnClose() {
    // currentPage counts from 0 and the report from 1. Only the first-open guide reports the page
    // reached; the closing step is reported for both styles.
    if (style == Style::FirstOpen && hooks.reportGuide) hooks.reportGuide(currentPage + 1);
    if (hooks.reportStep) hooks.reportStep(kCloseStep);
}

void UITipGuide::OnNextClick() {
    // Set before the slide begins, so the buttons change at once and a tap on the last page stays
    // there. The dots follow later, when the list reports a new nearest page.
    currentPage = std::min(currentPage + 1, pageCount - 1);
    if (scrollRect) scrollRect->SnapToPage(currentPage);
    UpdateArrows();
}

void UITipGuide::OnPreClick() {
    currentPage = std::max(currentPage - 1, 0);
    if (scrollRect) scrollRect->SnapToPage(currentPage);
    UpdateArrows();
}

void UITipGuide::OnEndDrag(engine::PointerEventData&) {
    // With no pages there is nothing to settle on.
    if (!scrollRect || !pageContent || scrollRect->PageCount() == 0) return;
    const float v = scrollRect->velocity().x;
    const int i = scrollRect->NearestPage();
    if (i < 0) {
        scrollRect->StopSnapping();
        return;
    }
    // Where page i's left edge is against the viewport's: the page's position that shows it
    // minus the content's position now (positive: the page lies right of the left edge).
    const float edge = pageContent->anchoredPosition.x - scrollRect->PagePosition(i).x;
    // Example with pages 600 wide: the content at -450 has page 1 nearest, and edge = -450 + 600 =
    // 150, so page 1 still lies to the right.
    int target = i;
    if (std::fabs(v) >= kSlowDragSpeed) {
        // A positive speed moves the content right, towards the previous page. In the example a
        // fast move right goes to page 0, while a fast move left keeps page 1, which is already
        // the next one in that direction.
        if (v > 0 && edge >= 0.0f) target = i - 1;
        if (v < 0 && edge <= 0.0f) target = i + 1;
    }
    // A fast drag past either end asks for page -1 or 4; the clamp brings it back to the first or
    // last page.
    scrollRect->SnapToPage(std::clamp(target, 0, pageCount - 1));
}

void UITipGuide::OnNearestPageChanged(int page) {
    LightDot(page);
    if (page != currentPage) {
        // 1 for a turn forward, -1 for a turn back. After a single arrow tap currentPage already
        // equals the new page, so the value is left as it was.
        logTurnPage = page > currentPage ? 1 : -1;
        currentPage = page;
    }
    UpdateArrows();
}

void UITipGuide::OnSnapFinished(int page) {
    // The turn is over; the page where the list came to rest replaces whatever was reported on the
    // way.
    logTurnPage = 0;
    currentPage = page;
    UpdateArrows();
}

void UITipGuide::UpdateArrows() {
    // With four pages the back arrow is off on page 0 and the forward arrow on page 3.
    SetArrow(mPreBtn, currentPage > 0);
    SetArrow(mNextBtn, currentPage < pageCount - 1);
    // The new player's way out: "Skip" while pages are left, a green "Play" on the last one.
    if (!mSkinBtn) return;
    const bool last = currentPage >= pageCount - 1;
    if (engine::Node* label = mSkinBtn->node()->Find("Label"))
        ui::BindText(label->GetComponent<engine::Text>(), last ? "guide.play" : "guide.skip");
    if (auto* image = mSkinBtn->node()->GetComponent<engine::Image>())
        if (auto sprite = ui::LoadUISprite(last ? "Button-Green" : "Button-Gray"))
            image->sprite = std::move(sprite);
}

void UITipGuide::LightDot(int page) {
    // Exactly one dot is lit for a page in range; the others are switched off in the same pass.
    for (size_t i = 0; i < mDotElemList.size(); ++i)
        if (mDotElemList[i].mDotOn) mDotElemList[i].mDotOn->SetActive(static_cast<int>(i) == page);
}
