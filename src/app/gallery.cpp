/*
 * Brings the game's screens up one after another, in portrait and then in landscape, checks what
 * each shows and, when a directory is given, saves a picture of it. A screen is described by a
 * Shot, whose open, settle and close steps are run by one loop body in RunGallery. The Inspector
 * walks the node tree of each settled screen and adds its findings to the shared GalleryResult. A
 * finding is a problem and the run goes on; a screen that cannot be shown or a picture that cannot
 * be written is a failure and stops it. WriteGallery turns the result into a report and an exit
 * status.
 */
#include "app/gallery.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <thread>
#include <utility>

#include "ads/ad_config.h"
#include "ads/ad_overlay.h"
#include "ads/ad_sdk.h"
#include "ads/self_ad.h"
#include "ads/self_ad_interstitial.h"
#include "ads/self_ad_wrapper.h"
#include "ads/ui_gift_icon.h"
#include "engine/components.h"
#include "engine/engine.h"
#include "engine/headless_backend.h"
#include "engine/preferences.h"
#include "engine/text_render.h"
#include "engine/wall_clock.h"
#include "foundation/event_manager.h"
#include "foundation/msg_type.h"
#include "foundation/prefs_key.h"
#include "play/game_logic.h"
#include "play/game_manager.h"
#include "play/keyboard_play.h"
#include "play/solver_at_table.h"
#include "play/table_scene.h"
#include "player/data_login_gift.h"
#include "player/player_manager.h"
#include "presentation/i18n_manager.h"
#include "presentation/res_manager.h"
#include "services/ad_network.h"
#include "table/card.h"
#include "table/card_game.h"
#include "table/share_data.h"
#include "table/stack.h"
#include "ui/ui_daily.h"
#include "ui/ui_deal_number.h"
#include "ui/ui_focus.h"
#include "ui/ui_game_complete.h"
#include "ui/ui_get_magic_wand.h"
#include "ui/ui_loading_scene.h"
#include "ui/ui_manager.h"
#include "ui/ui_message_box.h"
#include "ui/ui_message_box_text.h"
#include "ui/ui_rate.h"
#include "ui/ui_start_game_box.h"
#include "ui/ui_tip_guide.h"
#include "ui/ui_toast.h"
#include "ui/ui_watch_video_get_gift.h"
#include "ui/ui_widgets.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// Half the frames of the game: every animation is timed in seconds and lands all the same.
constexpr float kFrameSeconds = 1.0f / 30.0f;
// The wait between a shot's open and its inspection, unless the shot names its own; too short a
// wait would judge and picture a screen in mid-animation.
constexpr double kSettleSeconds = 1.0;
constexpr double kTurnSeconds = 3.5;
// A text may pass its box by this much (rounding of the font's metrics).
constexpr float kWidthSlack = 2.0f;

void RunFor(engine::Engine& engine, double seconds) {
    const int frames = static_cast<int>(std::ceil(seconds / kFrameSeconds));
    for (int i = 0; i < frames; ++i) engine.Step(kFrameSeconds);
}

// Press and release are queued together before the first step. The 18 frames that follow give the
// tap's effects time to play out before the caller looks at the board again.
void TapAt(engine::Engine& engine, engine::Vec2 p) {
    engine.GetInput().QueuePointerDown(p);
    engine.GetInput().QueuePointerUp(p);
    RunFor(engine, 0.6);
}

// The code points of a UTF-8 text (a broken sequence reads as U+FFFD).
std::vector<char32_t> CodePoints(std::string_view text) {
    // The lead byte gives the length, and 0x7F >> len keeps its payload bits; each further byte
    // adds six. For C3 A9 the length is 2, C3 & 1F is 3, and (3 << 6) | 29 gives E9, the letter é.
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Stray continuation bytes and sequences cut off by the end of the text land here. Only
        // one byte is skipped, so reading picks up again at the next possible lead byte and the
        // loop still moves forward.
        if (len == 0 || i + len > text.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (int k = 1; k < len; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

// These characters leave no mark when drawn, so a face without a glyph for them is no fault. The
// list includes the ideographic space, the zero width space and the no-break space.
bool IsSpace(char32_t cp) {
    return cp == ' ' || cp == '\n' || cp == '\t' || cp == '\r' || cp == 0x3000 || cp == 0x200B ||
           cp == 0xA0;
}

// A dotted key name shown as it is ("menu.newGame"): what a missing translation looks like.
// Letters, digits and underscores around one or more dots, nothing else.
bool LooksLikeKey(const std::string& text) {
    bool dot = false, word = false;
    for (char c : text) {
        if (c == '.') {
            // A dot must follow a word, which lets ordinary punctuation through: "Loading..." is
            // turned down at its second dot.
            if (!word) return false;
            dot = true;
            word = false;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            word = true;
        } else {
            return false;
        }
    }
    // "menu.newGame" passes; "Done." fails because no word follows the dot, and "3.5" because it
    // starts with a digit. Empty text has no dot, so text[0] is not reached for it.
    return dot && word && !std::isdigit(static_cast<unsigned char>(text[0]));
}

// Keeps a report line short: text over 40 bytes is cut there and ends in three dots inside the
// quotes.
std::string Quote(const std::string& text) {
    constexpr size_t kLongest = 40;
    return "\"" + (text.size() > kLongest ? text.substr(0, kLongest) + "..." : text) + "\"";
}

// Climbs from the node to the top and puts each ancestor's name in front. The root, which has no
// parent, is left out, since it would begin each path alike.
std::string PathOf(const engine::Node* n) {
    std::string path = n->name;
    for (const engine::Node* p = n->parent(); p && p->parent(); p = p->parent())
        path = p->name + "/" + path;
    return path;
}

// What one picture shows that it should not.
class Inspector {
public:
    // The sprite loader is a global hook and its lambda holds this object's address. That is why
    // the destructor takes the hook out again and copying is forbidden. The fonts and the result
    // are held by reference and must outlive the inspector.
    Inspector(engine::Fonts& fonts, GalleryResult& result)
        : fonts_(fonts), text_(fonts), result_(result) {
        // Every picture the screens ask the interface atlas for, and which ones it lacks.
        ui::SetUISpriteLoader([this](std::string_view name) {
            auto sprite = ResManager::LoadUISprite(name);
            if (!sprite) missingSprites_.emplace_back(name);
            return sprite;
        });
    }
    ~Inspector() { ui::SetUISpriteLoader(nullptr); }
    Inspector(const Inspector&) = delete;
    Inspector& operator=(const Inspector&) = delete;

    // Sprite names have piled up since the last call, so they are charged to the current shot and
    // then cleared. Names asked for while the game was starting therefore appear under the first
    // shot. The translation table's list is read without being cleared here; Add drops the
    // repeats.
    void Inspect(const std::string& shot, engine::Node* root, float canvasScale) {
        for (const std::string& name : missingSprites_)
            Add(shot, "sprite", "the interface atlas has no picture \"" + name + "\"");
        missingSprites_.clear();
        if (I18NManager* i18n = I18NManager::Instance())
            for (const std::string& key : i18n->Table().MissingKeys())
                Add(shot, "translation", "no text for \"" + key + "\" in " + i18n->GetLanguage());
        Walk(shot, root, canvasScale);
    }

private:
    // The shot's name is not part of the key, so the same detail in a later shot is dropped. A
    // text that overflows by other numbers after the turn has another detail and is reported
    // again.
    void Add(const std::string& shot, const std::string& kind, const std::string& detail) {
        // Each fault once, in the first picture that shows it.
        if (!seen_.insert(kind + "|" + detail).second) return;
        result_.problems.push_back({shot, kind, detail});
    }

    void Walk(const std::string& shot, engine::Node* n, float canvasScale) {
        // Returning here skips the children too: what hangs under an inactive or faded-out node is
        // not on the picture and must not be judged.
        if (!n->activeSelf()) return;
        if (engine::GroupAlpha(n) <= 0.01f) return;
        if (auto* text = n->GetComponent<engine::Text>();
            text && !text->text.empty() && text->enabled() && text->color.a > 0.01f)
            CheckText(shot, n, *text);
        if (auto* button = n->GetComponent<engine::Button>();
            button && button->enabled() && button->IsInteractable())
            CheckTarget(shot, n, canvasScale);
        for (const auto& child : n->children()) Walk(shot, child.get(), canvasScale);
    }

    // Makes three separate checks: the translation, the glyphs of the face, and the room in the
    // box. One text can fail more than one of them.
    void CheckText(const std::string& shot, engine::Node* n, const engine::Text& text) {
        const std::string where = PathOf(n);
        I18NManager* i18n = I18NManager::Instance();
        // A known key component is the surer sign and is asked first. The guess by the look of the
        // text is made only when that finds nothing, so a text gets at most one translation
        // problem.
        if (auto* keyed = n->GetComponent<I18NText>();
            keyed && i18n && !keyed->key.empty() && !i18n->Table().Contains(keyed->key))
            Add(shot, "translation", "no text for \"" + keyed->key + "\" (" + where + ")");
        else if (LooksLikeKey(text.text))
            Add(shot, "translation", "the key " + Quote(text.text) + " shows (" + where + ")");

        // Asks for the face by the text's own family, language, size and weight, because which
        // glyphs exist depends on the face. With no font the glyph check is skipped and the box
        // check still runs.
        TTF_Font* font = fonts_.Get(text.fontFamily, text.language, text.fontSize, text.bold);
        if (font) {
            for (char32_t cp : CodePoints(text.text)) {
                if (IsSpace(cp) || TTF_GlyphIsProvided32(font, cp)) continue;
                char code[16];
                std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
                Add(shot, "glyph",
                    std::string("the face for language \"") + text.language + "\" draws " + code +
                        " of " + Quote(text.text) + " as a box (" + where + ")");
                // The first missing glyph is enough: a text in a script the face lacks would
                // otherwise give a line for nearly each letter.
                break;
            }
        }

        // A box without width or height gives nothing to measure against, so the overflow check
        // ends here.
        const engine::Rect box = n->LocalRect();
        if (box.w <= 0 || box.h <= 0) return;
        engine::TextStyle style;
        style.family = text.fontFamily;
        style.language = text.language;
        style.pixelSize = std::max(1, text.fontSize);
        style.bold = text.bold;
        style.wrap = text.wrap;
        // The wrap width is rounded to the nearest whole pixel and kept at 1 or more: a box 199.6
        // wide wraps at 200. Text that does not wrap gets 0.
        style.maxWidth = text.wrap ? std::max(1, static_cast<int>(std::floor(box.w + 0.5f))) : 0;
        style.lineSpacing = text.lineSpacing;
        // Starts at the asked size. A text with a minimum size goes through RenderFitted, which is
        // handed this variable to report the size it used, and the fit is then judged at that
        // size.
        int drawnSize = style.pixelSize;
        auto block = text.minFontSize > 0 ? text_.RenderFitted(style, text.text, box.w, box.h,
                                                               text.minFontSize, &drawnSize)
                                          : text_.Render(style, text.text);
        if (!block ||
            engine::TextRenderer::Fits(block->width, block->height, box.w, box.h, drawnSize))
            return;
        const float w = static_cast<float>(block->width);
        const float h = static_cast<float>(block->height);
        // Width is looked at first, so a text too wide and too tall gives one problem, the wide
        // one. With a box 200 wide, the width is named from 203 pixels on.
        if (w > box.w + kWidthSlack)
            Add(shot, "overflow",
                Quote(text.text) + " is " + std::to_string(static_cast<int>(w)) +
                    " wide in a box of " + std::to_string(static_cast<int>(box.w)) + " (" + where +
                    ")");
        else
            Add(shot, "overflow",
                Quote(text.text) + " is " + std::to_string(static_cast<int>(h)) +
                    " tall in a box of " + std::to_string(static_cast<int>(box.h)) + " (" + where +
                    ")");
    }

    void CheckTarget(const std::string& shot, engine::Node* n, float canvasScale) {
        // World sizes grow with the canvas scale, so they are divided by it before the comparison:
        // a button 90 wide at scale 1.5 counts as 60. This keeps one minimum valid in both
        // orientations.
        const engine::Rect r = n->WorldRect();
        const float w = r.w / canvasScale, h = r.h / canvasScale;
        if (w <= 0 || h <= 0) return;  // folded away (a pop-up's closed box)
        // Both sides must reach the minimum; half a unit is forgiven so that rounding in the
        // layout does not count as a small target.
        if (w + 0.5f >= kGalleryMinTarget && h + 0.5f >= kGalleryMinTarget) return;
        Add(shot, "target",
            PathOf(n) + " is " + std::to_string(static_cast<int>(std::lround(w))) + "x" +
                std::to_string(static_cast<int>(std::lround(h))) + ", under " +
                std::to_string(static_cast<int>(kGalleryMinTarget)));
    }

    engine::Fonts& fonts_;
    engine::TextRenderer text_;
    GalleryResult& result_;
    // Filled by the sprite loader between two inspections and emptied by Inspect.
    std::vector<std::string> missingSprites_;
    // Kinds and details already reported. It is kept for the whole run, across both orientations.
    std::set<std::string> seen_;
};

// One picture: how to bring the screen up, and how long it takes to come to rest.
struct Shot {
    // Becomes the start of the picture's file name: "options" gives options-portrait.png and
    // options-landscape.png. Names must differ, or a later picture would replace an earlier one.
    std::string name;
    // Called once in each orientation, so it must work from the state that its own first showing
    // and the shots after it leave behind.
    std::function<std::string()> open;  // an error text when the screen cannot be shown
    double settle = kSettleSeconds;
    // Takes down what the view framework does not close (an ad overlay).
    std::function<void()> close;
};

// Turns a view pointer into the form that Shot::open returns: empty text for success, a message
// for a null view. The pointer is only tested.
std::string Shown(const UIView* view, const std::string& name) {
    if (view) return {};
    return "the screen " + name + " cannot be shown: nothing is registered as Prefabs/" + name;
}

void CloseAll(engine::Engine& engine, UIManager* ui) {
    // Closes views from the top down until CloseTop reports nothing closed. The limit of ten keeps
    // a view that would not go away from holding the run forever.
    for (int i = 0; i < 10 && ui->CloseTop(); ++i) {}
    ui->Close<UIStartGameBox>();
    if (auto* focus = ui->node()->GetComponent<UIFocus>()) focus->HideRing();
    // Gives closing animations 24 frames to finish, so the next shot does not catch the last one
    // on its way out.
    RunFor(engine, 0.8);
}

engine::CivilTime Today() { return engine::Now().Local(); }

// January steps back into the year before: from {2025, 1} the result is {2024, 12}.
std::pair<int, int> PreviousMonth() {
    const engine::CivilTime today = Today();
    return today.month == 1 ? std::pair{today.year - 1, 12}
                            : std::pair{today.year, today.month - 1};
}

// Statistics of a few games in both draw modes, and twelve crowned days of last month (a medal).
void SeedRecords() {
    PlayerManager* player = PlayerManager::Instance();
    if (!player) return;
    DataStatistics& stats = player->GetDataStatistics();
    // A lost game is recorded as the table records one: no moves, score or time.
    const struct {
        int difficulty;
        bool won;
        // The last game's 3725 seconds are 1 hour, 2 minutes and 5 seconds, so the statistics also
        // have to show a time longer than an hour.
        int steps, score, seconds;
    } games[] = {{1, true, 112, 845, 312}, {1, false, 0, 0, 0}, {1, true, 98, 910, 251},
                 {3, true, 140, 760, 420}, {3, false, 0, 0, 0}, {1, true, 130, 700, 3725}};
    for (const auto& g : games)
        stats.Update(g.difficulty, g.won, g.steps, g.score, g.seconds, false);
    DataDaily& daily = player->GetDataDaily();
    const auto [year, month] = PreviousMonth();
    // Day 12 is also the date that the daily reward shots give their game, so that day must stay
    // among the crowned ones. The scores run from 615 on day 1 to 780 on day 12.
    constexpr int kCrownedDays = 12;
    for (int day = 1; day <= kCrownedDays; ++day)
        daily.SetTodayScore(year, month, day, 600 + day * 15);
    // Points the daily data at the month just seeded; the current month has no crowns from here.
    daily.showingYear = year;
    daily.showingMonth = month;
}

// Deals are in; a few stock taps and card taps make a game in progress.
void PlaySomeMoves(engine::Engine& engine, TableScene& scene) {
    ShareData& board = *scene.board;
    auto centre = [](const engine::Node* n) { return n->WorldRect().center(); };
    // Taps the stack's own node and not a card, so it does not depend on a card lying there.
    for (int i = 0; i < 3; ++i) TapAt(engine, centre(board.stacks[14]->node()));
    // The top card is looked up just before its tap, because the tap before may have moved cards
    // between the stacks. An empty stack is passed over.
    for (int s = 0; s < 7; ++s)
        if (const Card* top = board.stacks[s]->GetTopCard()) TapAt(engine, centre(top->node()));
    if (const Card* waste = board.stacks[11]->GetTopCard()) TapAt(engine, centre(waste->node()));
    RunFor(engine, 1.0);
}

// Steps frames until `done` holds or `realSeconds` of wall time have passed: downloads and
// picture decodes run on threads of their own, at their own pace.
bool RunUntil(engine::Engine& engine, const std::function<bool()>& done, double realSeconds) {
    // The limit is in real time on a steady clock, because game time runs as fast as frames can be
    // stepped and says nothing about a download's progress.
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(realSeconds));
    // The condition is tested before the first step, so one that already holds costs no frame.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        engine.Step(kFrameSeconds);
        // Gives the worker threads a chance to run between frames and keeps this loop from taking
        // a whole core.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Searches the tree anew at each call and keeps no pointer. Null means that the scene has no ad
// layer, which callers must handle.
KX::AdOverlay* FindOverlay(engine::Engine& engine) {
    return engine.Root()->GetComponentInChildren<KX::AdOverlay>(true);
}

KX::SelfAdWrapper* SelfAdObject() {
    // The instance is touched only after Exists says there is one. The cast yields null when the
    // object in that place is missing or of another type.
    if (!KX::AdSdk::Exists()) return nullptr;
    return dynamic_cast<KX::SelfAdWrapper*>(KX::AdSdk::Instance()->selfAdWrapper.get());
}

// The campaign the self-promotion interstitial shows: the store's next one with a loaded
// picture (the campaign file has portrait pictures only).
KX::SelfAdCampaignPtr SelfAdCampaign() {
    return KX::SelfAd::Exists() ? KX::SelfAd::Instance()->GetInterstitial(true) : nullptr;
}

// Waits for what the ad shots need: the ad objects, the banner of the first load, and the
// self-promotion campaign's icon and picture.
void AwaitAds(engine::Engine& engine) {
    constexpr double kAdsRealSeconds = 10.0;
    // The answer is not used: when the ten seconds run out the gallery goes on, and the
    // self-promotion shot gives its own message if it has no campaign.
    RunUntil(
        engine,
        [&engine] {
            const KX::AdOverlay* overlay = FindOverlay(engine);
            const bool banner = overlay && overlay->IsBannerVisible();
            const bool self =
                KX::SelfAd::Exists() && KX::SelfAd::Instance()->InterstitialReady(true);
            return banner && self;
        },
        kAdsRealSeconds);
}

// A house ad of the local network as the overlay presents it, its countdown part way through;
// the shot's close lets it run out and closes it.
Shot HouseAdShot(engine::Engine& engine, const std::string& name, services::AdFormat format,
                 double settle) {
    // Shared by the house ads in both orientations, so each showing gets a number of its own,
    // counted from 1.
    static int64_t shows = 0;
    Shot shot;
    shot.name = name;
    shot.settle = settle;
    shot.open = [&engine, format]() -> std::string {
        KX::AdOverlay* overlay = FindOverlay(engine);
        if (!overlay) return "the ad overlay cannot be shown: the scene has no ad layer";
        services::AdPresentation ad;
        ad.format = format;
        ad.showId = ++shows;
        // Without a network object the countdown lengths fall back to the settings' defaults. The
        // app open ad takes the interstitial's length.
        const services::AdNetworkSettings settings =
            overlay->network ? overlay->network->Settings() : services::AdNetworkSettings{};
        ad.seconds = format == services::AdFormat::RewardedVideo ? settings.rewardedSeconds
                                                                 : settings.interstitialSeconds;
        const engine::Screen& screen = engine.GetScreen();
        // Read when the shot opens and not when it is built, since the same Shot serves again
        // after the window has turned.
        ad.landscape = screen.width() > screen.height();
        overlay->Present(ad, [](services::AdPresentationResult) {});
        return overlay->IsShowing() ? ""
                                    : "the ad overlay did not take the " +
                                          std::string(services::AdFormatName(format));
    };
    shot.close = [&engine] {
        KX::AdOverlay* overlay = FindOverlay(engine);
        if (!overlay || !overlay->IsShowing()) return;
        // A rewarded video closes at once; the others once their countdown has run out.
        if (!overlay->PressClose()) {
            // Waits a tenth of a second beyond the remaining countdown, so the second press comes
            // after its end and not on its last frame.
            RunFor(engine, overlay->RemainingSeconds() + 0.1);
            overlay->PressClose();
        }
        RunFor(engine, 0.2);
    };
    return shot;
}

// The maker's own interstitial ("KXAdsWindow"). The game offers it in the portrait layout only;
// the landscape picture is what the view shows when the window turns while it is up.
Shot SelfAdShot(engine::Engine& engine) {
    Shot shot;
    shot.name = "ad_self_promotion";
    shot.open = [&engine]() -> std::string {
        KX::SelfAdWrapper* own = SelfAdObject();
        KX::SelfAdInterstitial* view = own ? own->Interstitial() : nullptr;
        if (!view) return "the self-promotion interstitial cannot be shown: no \"own\" ad object";
        const KX::SelfAdCampaignPtr campaign = SelfAdCampaign();
        if (!campaign || !view->Show(campaign, "Gallery", {}))
            return "the self-promotion interstitial cannot be shown: no campaign picture arrived";
        // The picture is decoded on another thread, so a fixed number of frames would not do: this
        // waits up to five real seconds for it to appear.
        if (!RunUntil(
                engine, [view] { return view->IsPictureShown(); }, 5.0))
            return "the self-promotion picture was not decoded";
        return {};
    };
    shot.close = [&engine] {
        if (KX::SelfAdWrapper* own = SelfAdObject()) own->CloseInterstitial();
        RunFor(engine, 0.2);
    };
    return shot;
}

// Builds the list without showing anything: the screens come up when the open functions run. Those
// hold the view manager's pointer and references to the engine and the scene, which must outlive
// the list.
std::vector<Shot> Shots(engine::Engine& engine, TableScene& scene) {
    UIManager* ui = scene.ui;
    auto show = [ui](const std::string& name, std::any data = {}) {
        return Shown(ui->Show(name, std::move(data)), name);
    };
    // Makes the open function for one page, counted from 0; the error text counts from 1.
    auto guidePage = [ui, &engine](int page) {
        return [ui, &engine, page]() -> std::string {
            auto* guide = dynamic_cast<UITipGuide*>(
                ui->Show(UITipGuide::kAssetName, static_cast<int>(UITipGuide::Style::Option)));
            if (!guide) return Shown(nullptr, UITipGuide::kAssetName);
            RunFor(engine, 0.5);
            // The guide keeps the page it was left on.
            while (guide->currentPage != page) {
                // Remembers the page so that a click without effect ends in an error and not in an
                // endless loop. In landscape, guide_1 finds the guide where guide_4 left it, on
                // page 3, and turns back three times.
                const int before = guide->currentPage;
                if (before < page) guide->OnNextClick();
                else guide->OnPreClick();
                RunFor(engine, 0.6);
                if (guide->currentPage == before)
                    return "the guide does not turn to page " + std::to_string(page + 1);
            }
            return {};
        };
    };
    // The text is looked up when the box opens, in the language then set. The two answers do
    // nothing, as the box is only shown and then closed by CloseAll.
    auto box = [](UIMessageBoxStyle style, const char* key) {
        return [style, key]() -> std::string {
            return Shown(UIMessageBox::Show(
                             style, ui::Localized(key), [] {}, [] {}),
                         "UIMessageBox");
        };
    };
    // The deal-by-number box with `typed` in its field; `submit` presses Deal (which a number
    // out of range refuses with its message).
    auto dealNumber = [&engine](const char* typed, bool submit) {
        // The closure keeps the bare pointer of the typed text, so it must be a string literal or
        // something else that lives as long as the list.
        return [&engine, typed, submit]() -> std::string {
            UIDealNumber* box = UIDealNumber::Show(GameLogic::kMaxDealNumber, [](uint32_t) {});
            if (!box) return Shown(nullptr, UIDealNumber::kAssetName);
            RunFor(engine, 0.6);
            box->OnText(typed);
            if (submit) box->OnDealClick();
            return {};
        };
    };
    const auto [lastYear, lastMonth] = PreviousMonth();
    // Before C++20 a lambda cannot capture structured bindings, so the year and month are copied
    // into y and m.
    auto dailyReward = [show, y = lastYear, m = lastMonth](bool medal) {
        return [show, y, m, medal]() {
            UDDaily reward;
            reward.date = engine::CivilTime{y, m, 12};
            // Exactly one of the two animations is asked for; the medal index is 0 with the medal
            // and -1 without.
            reward.showCrownAnim = !medal;
            reward.showMedalAnim = medal;
            reward.showMedalIndex = medal ? 0 : -1;
            return show("UIDaily", reward);
        };
    };
    // The winnable mark in each of its looks; the table shot shows what the solver says.
    SolverAtTable* help = scene.solverHelp;
    auto mark = [help](UIWinMark::State state) {
        return [help, state]() -> std::string {
            if (!help || !help->Mark()) return "the winnable mark is not under the top bar";
            // Replaces the mark's source of state, and closing the shot does not bring the old one
            // back. The table shot does that.
            help->Mark()->state = [state] { return state; };
            return {};
        };
    };
    return {
        {"table",
         [help] {
             // Puts the live solver state back. In the second orientation the mark would otherwise
             // still hold the fixed look of the last shot of the first.
             if (help && help->Mark()) help->Mark()->state = [help] { return help->MarkState(); };
             return std::string();
         }},
        {"table_keyboard",
         [&scene]() -> std::string {
             KeyboardPlay* keys = scene.keys;
             if (!keys) return "the table has no keyboard play";
             // The first column's top card picked up, the frame two columns on.
             keys->ShowFrame();
             keys->Press();
             keys->Move(KeyboardPlay::Direction::Right);
             keys->Move(KeyboardPlay::Direction::Right);
             return {};
         }},

        {"start_box", [ui] { return Shown(ui->Show<UIStartGameBox>(), "UIStartGameBox"); }},
        {"options", [show] { return show("UIOption"); }},
        {"options_keyboard",
         [ui, show, &engine]() -> std::string {
             std::string error = show("UIOption");
             if (!error.empty()) return error;
             // The screen gets its opening time before the focus moves, so that the Tabs act on
             // the finished view.
             RunFor(engine, 0.6);
             // The ring of the keyboard focus, three Tabs in.
             if (auto* focus = ui->node()->GetComponent<UIFocus>())
                 for (int i = 0; i < 3; ++i) focus->Next(false);
             return {};
         }},
        {"languages", [show] { return show("UILanguages"); }},
        {"statistics", [show] { return show("UIStatistics"); }},
        {"theme", [show] { return show("UITheme"); }},
        {"backdrops", [show] { return show("UIBackdrop"); }},
        {"card_backs", [show] { return show("UICardBackStyle"); }},
        {"card_fronts", [show] { return show("UICardFrontStyle"); }},
        {"daily", [show] { return show("UIDaily"); }},
        {"daily_medal_tip",
         [ui, show, &engine]() -> std::string {
             std::string error = show("UIDaily");
             if (!error.empty()) return error;
             RunFor(engine, 0.6);
             // The tip belongs to the open daily view, so the view is fetched after its opening
             // time and its first medal is clicked directly.
             if (auto* daily = ui->GetUIView<UIDaily>()) daily->OnMedalClick(0);
             return {};
         }},
        {"daily_crown", dailyReward(false), 1.0},
        {"daily_medal", dailyReward(true), 1.0},
        {"guide_1", guidePage(0)},
        {"guide_2", guidePage(1)},
        {"guide_3", guidePage(2)},
        {"guide_4", guidePage(3)},
        {"message_ok", box(UIMessageBoxStyle::OK, "option.dealTip")},
        {"message_yes_no", box(UIMessageBoxStyle::YN, "statistice.resetConfirm")},
        {"message_no_yes", box(UIMessageBoxStyle::NY, "statistice.resetConfirm")},
        {"message_quit", box(UIMessageBoxStyle::Quit, "option.quitGame")},
        {"deal_number", dealNumber("12345", false)},
        {"deal_number_refused", dealNumber("1234567890", true)},
        {"toast", [] { return Shown(UIToast::Show(ui::Localized("menu.magic_fail")), "UIToast"); },
         0.6},
        {"rate", [] { return Shown(UIRate::Show([] {}), "UIRate"); }},
        {"more_games", [show] { return show("UIMoreGame"); }},
        {"gift_login_wand",
         [ui] {
             return Shown(
                 UIGetMagicWand::Show(ui, DataGift(RewardType::MagicWand, GiftFrom::Login, 1)),
                 "UIGetMagicWand");
         }},
        {"gift_video_shuffle",
         [ui] {
             // The same call as for the wand, but the kind of reward leads to another view, which
             // is why the error text names UIGetShuffle.
             return Shown(
                 UIGetMagicWand::Show(ui, DataGift(RewardType::Shuffle, GiftFrom::AdVideo, 1)),
                 "UIGetShuffle");
         }},
        {"video_offer_wand",
         [ui] {
             return Shown(UIWatchVideoGetGift::Show(ui, RewardType::MagicWand),
                          "UIWatchVideoGetGift");
         }},
        {"video_offer_shuffle",
         [ui] {
             return Shown(UIWatchVideoGetGift::Show(ui, RewardType::Shuffle),
                          "UIWatchVideoGetShuffle");
         }},
        // Last: they hold the mark in one look until the next table shot.
        {"win_mark_can", mark(UIWinMark::State::kCanWin), 0.3},
        {"win_mark_cannot", mark(UIWinMark::State::kCannotWin), 0.3},
    };
}

// The ad layer's overlays, when the scene has an ad layer; the maker's own interstitial when
// its ad library was set up too.
// They go before the winnable mark's shots, which stay last.
void AddAdShots(engine::Engine& engine, std::vector<Shot>& shots) {
    // Without an ad layer the list stays as it is, so the gallery also works for a scene built
    // without ads.
    if (!FindOverlay(engine)) return;
    std::vector<Shot> ads;
    ads.push_back(HouseAdShot(engine, "ad_interstitial", services::AdFormat::Interstitial, 1.5));
    ads.push_back(HouseAdShot(engine, "ad_rewarded_video", services::AdFormat::RewardedVideo, 2.0));
    ads.push_back(HouseAdShot(engine, "ad_app_open", services::AdFormat::AppOpen, 1.0));
    if (KX::AdConfig::Exists()) ads.push_back(SelfAdShot(engine));
    // rfind with position 0 tests for the prefix. The ads go in front of the first match; with no
    // match the iterator is the end and they are appended.
    const auto marks = std::find_if(shots.begin(), shots.end(), [](const Shot& shot) {
        return shot.name.rfind("win_mark", 0) == 0;
    });
    shots.insert(marks, std::make_move_iterator(ads.begin()), std::make_move_iterator(ads.end()));
}

// The win screen closes the game it shows: it comes last in each orientation. It is staged as
// the table stages a win: the menu bar slides away, every card is put away, and the winnable
// mark says nothing (a won game has nothing left to win).
Shot GameCompleteShot(TableScene& scene) {
    return {"game_complete",
            [ui = scene.ui, board = scene.board, help = scene.solverHelp] {
                if (help && help->Mark())
                    help->Mark()->state = [] { return UIWinMark::State::kNothing; };
                if (EventManager* bus = EventManager::Instance())
                    bus->PostMessageData(MsgType::UI_Menu_State, false);
                // The cards are switched off and not switched on again, so a shot that needs the
                // board must not come after this one.
                for (Card* c : board->cards)
                    if (c) c->node()->SetActive(false);
                // The figures agree with one another: score, record and today's best are all 1185,
                // which fits both best flags being set.
                UDGameScore result;
                result.score = 1185;
                result.steps = 104;
                result.time = "04:37";
                result.record = 1185;
                result.today = 1185;
                result.difficulty = 1;
                result.date = Today();
                result.totalWin = 5;
                result.isBestToday = true;
                result.isBestRecord = true;
                return Shown(ui->Show("UIGameComplete", result), "UIGameComplete");
            },
            2.5};
}

// Swaps the sides of the 720 by 1280 screen and steps 105 frames, so the layout and its animations
// come to rest before the next shot.
void Turn(engine::Engine& engine, bool landscape) {
    engine.GetScreen().SetSize(landscape ? 1280 : 720, landscape ? 720 : 1280);
    RunFor(engine, kTurnSeconds);
}

}  // namespace

// Accepts a language by its own name or by its tag, in upper or lower case, and returns the name
// as the game's list spells it. The first match wins; an unknown code gives nullopt.
std::optional<std::string> GalleryLanguage(std::string_view code) {
    for (const std::string& name : I18NManager::suportLanguages) {
        auto same = [](std::string_view a, std::string_view b) {
            if (a.size() != b.size()) return false;
            // The bytes go through unsigned char because tolower is undefined for negative values.
            for (size_t i = 0; i < a.size(); ++i)
                if (std::tolower(static_cast<unsigned char>(a[i])) !=
                    std::tolower(static_cast<unsigned char>(b[i])))
                    return false;
            return true;
        };
        if (same(code, name) || same(code, I18NManager::LanguageTag(name))) return name;
    }
    return std::nullopt;
}

// The report is written even when the run stopped early, so the problems found up to then are
// kept. Problems alone still return 0; only a failure returns 1.
int WriteGallery(engine::Engine& engine, TableScene& scene, const GalleryOptions& options) {
    const GalleryResult result = RunGallery(engine, scene, options);
    std::string report;
    for (const GalleryProblem& p : result.problems)
        report += p.shot + ": " + p.kind + ": " + p.detail + "\n";
    // With an error code the call does not throw. If the directory cannot be made the file does
    // not open, and the report still goes to stderr.
    std::error_code ec;
    fs::create_directories(options.dir, ec);
    if (std::FILE* f = std::fopen((options.dir / "problems.txt").string().c_str(), "w")) {
        std::fputs(report.c_str(), f);
        std::fclose(f);
    }
    std::fputs(report.c_str(), stderr);
    if (!result.failure.empty()) {
        std::fprintf(stderr, "solitaire: gallery stopped: %s\n", result.failure.c_str());
        return 1;
    }
    std::fprintf(stderr, "gallery: %zu pictures in %s (%s), %zu problems\n", result.pictures.size(),
                 options.dir.string().c_str(), options.language.c_str(), result.problems.size());
    return 0;
}

GalleryResult RunGallery(engine::Engine& engine, TableScene& scene, const GalleryOptions& options) {
    GalleryResult result;
    if (!scene.ui || !scene.manager || !scene.board) {
        result.failure = "the table scene has no interface to show";
        return result;
    }
    // Declared before the inspector, which borrows its fonts: locals are destroyed in reverse
    // order, so the fonts outlive their user.
    engine::OffscreenRenderer offscreen;
    Inspector inspector(offscreen.fonts(), result);

    // The loading cover, the first deal, the new player's guide.
    for (int i = 0; i < 60 * 30; ++i) {
        // Steps up to 1800 frames, 60 seconds of game time, and leaves early once a game is in
        // play, no automatic play runs and the loading cover is gone. The logic is fetched anew
        // each frame, as it may not exist at first.
        engine.Step(kFrameSeconds);
        GameLogic* logic = scene.manager->Logic();
        if (logic && logic->IsGamePlayStete() && !scene.manager->IsAutoPlay() &&
            !(scene.loading && scene.loading->node()->activeSelf()))
            break;
    }
    RunFor(engine, 1.0);
    // Views must be gone before the moves are played, because the taps are aimed at the cards'
    // screen points and an open view could take them.
    CloseAll(engine, scene.ui);
    SeedRecords();
    PlaySomeMoves(engine, scene);
    if (FindOverlay(engine) && KX::AdConfig::Exists()) AwaitAds(engine);

    std::error_code ec;
    if (!options.dir.empty()) fs::create_directories(options.dir, ec);
    auto take = [&](const Shot& shot, const char* orientation) {
        const std::string name = shot.name + "-" + orientation;
        if (result.failure.empty()) {
            // A shot that fails to open leaves no picture and no entry in the list of shots. Its
            // close is skipped as well, since the run ends with it.
            if (std::string error = shot.open(); !error.empty()) {
                result.failure = error;
                return;
            }
        }
        RunFor(engine, shot.settle);
        const auto* canvas = scene.ui->node()->GetComponent<engine::Canvas>();
        // The scale is read after the settling time, when the canvas has its final size; without a
        // canvas it counts as 1.
        inspector.Inspect(name, scene.ui->node(), canvas ? canvas->scaleFactor() : 1.0f);
        // The ad layer draws on a canvas of its own, above the interface.
        if (KX::AdOverlay* overlay = FindOverlay(engine))
            if (engine::Node* adCanvas = overlay->node()->parent())
                if (const auto* c = adCanvas->GetComponent<engine::Canvas>())
                    inspector.Inspect(name, adCanvas, c->scaleFactor());
        // Counts the shot as shown even when no directory is set; in that case the screens are
        // only inspected, and nothing is rendered or saved.
        result.shots.push_back(name);
        if (!options.dir.empty()) {
            offscreen.Render(engine);
            const fs::path file = options.dir / (name + ".png");
            if (offscreen.SaveFramePng(file.string())) result.pictures.push_back(file);
            else result.failure = "cannot write " + file.string();
        }
        // The shot's own close goes first, for what the view manager does not know of; then the
        // views; then the keyboard frame, which is no view and would stay on the next picture.
        if (shot.close) shot.close();
        CloseAll(engine, scene.ui);
        if (scene.keys) scene.keys->HideFrame();
    };
    // One list serves both orientations. The win shot is kept apart, as it ends the game that the
    // other shots show.
    std::vector<Shot> shots = Shots(engine, scene);
    AddAdShots(engine, shots);
    const Shot win = GameCompleteShot(scene);
    for (const Shot& shot : shots) {
        if (!result.failure.empty()) return result;
        take(shot, "portrait");
    }
    Turn(engine, true);
    for (const Shot& shot : shots) {
        if (!result.failure.empty()) return result;
        take(shot, "landscape");
    }
    // The win is taken in landscape first, while the screen is still turned, and in portrait after
    // turning back. The other shots are then done in both orientations, so nothing needs the game
    // it closes. The check also covers a failure in the last landscape shot, which the loop has no
    // further round to notice.
    if (result.failure.empty()) take(win, "landscape");
    Turn(engine, false);
    if (result.failure.empty()) take(win, "portrait");
    return result;
}

}  // namespace app
