/*
 * Builds a set of in-house adverts for card games: an icon and a portrait picture for each app,
 * and the JSON that lists them. WriteCampaign loops over the table of CampaignApps, renders both
 * pictures and saves them, then writes the text of CampaignJson next to them. The JSON refers to
 * the pictures by file name, so both functions derive that name from the app id in the same way.
 * The portrait picture carries no words; titles, taglines and button labels travel in the JSON.
 */
#include "campaign.h"

#include "atlas.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>

namespace assetgen {

// The colour is 0xRRGGBB and tints the whole background. The number after it is the suit on the
// cards, where 2 and 4 are inked red. The "en" tagline repeats the plain one, which is written to
// the JSON separately, so change both together.
const std::vector<CampaignApp>& CampaignApps() {
    static const std::vector<CampaignApp> apps = {
        {"io.kxgames.spider",
         "Spider",
         "Two suits, one long run",
         0x2E5EAA,
         3,
         {{"en", "Two suits, one long run"},
          {"fr", "Deux couleurs, une longue suite"},
          {"de", "Zwei Farben, eine lange Reihe"},
          {"pt", "Dois naipes, uma longa sequência"},
          {"ru", "Две масти, одна длинная цепочка"},
          {"es", "Dos palos, una larga escalera"},
          {"ja", "2つのスート、長い1本の列"},
          {"zh-Hans", "两种花色，一条长龙"},
          {"zh-Hant", "兩種花色，一條長龍"},
          {"ko", "두 가지 무늬, 하나의 긴 줄"},
          {"id", "Dua jenis, satu deret panjang"},
          {"fil", "Dalawang suit, isang mahabang hanay"},
          {"ms", "Dua sut, satu susunan panjang"}}},
        {"io.kxgames.freecell",
         "FreeCell",
         "Every deal can be won",
         0x1E8A6E,
         1,
         {{"en", "Every deal can be won"},
          {"fr", "Chaque donne peut être gagnée"},
          {"de", "Jedes Spiel ist lösbar"},
          {"pt", "Todo jogo pode ser vencido"},
          {"ru", "Любой расклад можно выиграть"},
          {"es", "Todas las partidas se pueden ganar"},
          {"ja", "どの配り札もクリアできる"},
          {"zh-Hans", "每一局都能赢"},
          {"zh-Hant", "每一局都能贏"},
          {"ko", "모든 판을 이길 수 있어요"},
          {"id", "Setiap permainan bisa dimenangkan"},
          {"fil", "Bawat laro ay kayang ipanalo"},
          {"ms", "Setiap permainan boleh dimenangi"}}},
        {"io.kxgames.pyramid",
         "Pyramid",
         "Pairs that make thirteen",
         0xC0542C,
         4,
         {{"en", "Pairs that make thirteen"},
          {"fr", "Des paires qui font treize"},
          {"de", "Paare, die dreizehn ergeben"},
          {"pt", "Pares que somam treze"},
          {"ru", "Пары, дающие в сумме тринадцать"},
          {"es", "Parejas que suman trece"},
          {"ja", "合計13になるペア"},
          {"zh-Hans", "凑成十三的对子"},
          {"zh-Hant", "湊成十三的對子"},
          {"ko", "합이 13이 되는 짝"},
          {"id", "Pasangan yang berjumlah tiga belas"},
          {"fil", "Mga pares na nagiging labintatlo"},
          {"ms", "Pasangan yang berjumlah tiga belas"}}},
    };
    return apps;
}

const char* const kCampaignAction = "PLAY FREE";

// Uses the same thirteen language tags as the taglines. CampaignJson merges the two lists by tag,
// so a tag present in only one of them would yield an entry with half its texts.
const std::vector<std::pair<std::string, std::string>>& CampaignActions() {
    static const std::vector<std::pair<std::string, std::string>> actions = {
        {"en", "PLAY FREE"},    {"fr", "JOUEZ GRATUITEMENT"}, {"de", "GRATIS SPIELEN"},
        {"pt", "JOGUE GRÁTIS"}, {"ru", "ИГРАТЬ БЕСПЛАТНО"},   {"es", "JUEGA GRATIS"},
        {"ja", "無料でプレイ"}, {"zh-Hans", "免费畅玩"},      {"zh-Hant", "免費暢玩"},
        {"ko", "무료 플레이"},  {"id", "MAIN GRATIS"},        {"fil", "MAGLARO NANG LIBRE"},
        {"ms", "MAIN PERCUMA"},
    };
    return actions;
}

namespace {

// A playing card face: white, rounded, a corner rank and a big suit.
void DrawCard(cairo_t* cr, double x, double y, double w, double h, double angle,
              const std::string& rank, int suit) {
    cairo_save(cr);
    // The origin moves to the middle of the bottom edge, so the card turns about that point. Cards
    // drawn at one position with different angles therefore open like a fan.
    cairo_translate(cr, x + w / 2, y + h);
    cairo_rotate(cr, angle);
    cairo_translate(cr, -w / 2, -h);
    // The shadow is drawn inside the turned frame, so its offset of 4 and 6 turns with the card.
    RoundedRect(cr, 4, 6, w, h, w * 0.08);
    SetColor(cr, Hex(0x000000, 0.25));
    cairo_fill(cr);
    RoundedRect(cr, 0, 0, w, h, w * 0.08);
    SetColor(cr, Hex(0xFCFCF8));
    // The path is kept for the outline stroked next.
    cairo_fill_preserve(cr);
    SetColor(cr, Hex(0xB8B8B0));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    const Rgba ink = (suit == 2 || suit == 4) ? Hex(0xC82830) : Hex(0x1C1C20);
    DrawTextFit(cr, rank, FontSpec{}, w * 0.06, h * 0.04, w * 0.3, h * 0.16, h * 0.1, ink,
                Align::Center);
    DrawSuit(cr, suit, w * 0.08, h * 0.2, w * 0.22, ink, true);
    DrawSuit(cr, suit, w * 0.22, h * 0.4, w * 0.56, ink, true);
    cairo_restore(cr);
}

void Background(cairo_t* cr, const CampaignApp& app, double w, double h) {
    const Rgba base = Hex(app.color);
    cairo_rectangle(cr, 0, 0, w, h);
    FillVertical(cr, 0, h, Lighter(base, 0.25), Darker(base, 0.35));
    // Clears the rectangle, so that the first ring is not joined to it.
    cairo_new_path(cr);
    // Soft rings of light, a pattern of the app's own.
    for (int i = 0; i < 6; ++i) {
        cairo_arc(cr, w * 0.5, h * 0.42, w * (0.25 + 0.16 * i), 0, 2 * M_PI);
        SetColor(cr, Hex(0xFFFFFF, 0.05));
        cairo_set_line_width(cr, w * 0.05);
        cairo_stroke(cr);
    }
}

// Both pictures index this from the end: the queen is drawn first and leans left, the king stands
// upright, and the ace leans right on top.
const char* const kRanks[] = {"A", "K", "Q"};

// The pictures without texts have names of their own: a player's cache keeps the earlier ones
// (with English texts drawn in) under their addresses.
constexpr const char* kPictureSuffix = "_art_portrait.png";

}  // namespace

Surface RenderCampaignIcon(const CampaignApp& app, int size) {
    Surface surface = NewSurface(size, size);
    Canvas cr(surface);
    const double s = size;
    RoundedRect(cr, 0, 0, s, s, s * 0.2);
    // The clip must come before the background, so that everything drawn later stays inside the
    // rounded corners.
    cairo_clip(cr);
    Background(cr, app, s, s);
    const double cw = s * 0.42, ch = cw * 1.36;
    for (int i = 0; i < 3; ++i)
        DrawCard(cr, s * 0.29, s * 0.1, cw, ch, (i - 1) * 0.32, kRanks[2 - i], app.suit);
    DrawTextFit(cr, app.title, FontSpec{}, s * 0.05, s * 0.76, s * 0.9, s * 0.2, s * 0.1,
                Hex(0xFFFFFF));
    return surface;
}

Surface RenderCampaignPicture(const CampaignApp& app, int width, int height) {
    Surface surface = NewSurface(width, height);
    Canvas cr(surface);
    const double w = width, h = height;
    Background(cr, app, w, h);
    // The title (top 6% to 18%) and the tagline (17% to 22%) are left free for the game's texts.
    const double cw = w * 0.34, ch = cw * 1.4;
    for (int i = 0; i < 3; ++i)
        DrawCard(cr, w * 0.33, h * 0.3, cw, ch, (i - 1) * 0.3, kRanks[2 - i], app.suit);
    // The button of the call to action; its label is the game's.
    const double bw = w * 0.6, bh = h * 0.085, bx = (w - bw) / 2, by = h * 0.8;
    // A radius of half the height makes the ends fully round. The dark copy, 6 pixels lower, goes
    // first so that the button covers all but its lower rim.
    RoundedRect(cr, bx, by + 6, bw, bh, bh / 2);
    SetColor(cr, Hex(0x000000, 0.3));
    cairo_fill(cr);
    RoundedRect(cr, bx, by, bw, bh, bh / 2);
    SetColor(cr, Hex(0xF2C448));
    cairo_fill(cr);
    return surface;
}

std::string CampaignJson() {
    nlohmann::ordered_json file;
    file["icon"] = nlohmann::ordered_json::array();
    file["app"] = nlohmann::ordered_json::array();
    for (const CampaignApp& app : CampaignApps()) {
        // Takes the part after the last dot, so an id ending in ".spider" gives "spider". An id
        // without a dot is used whole, because npos + 1 wraps to 0. Two apps with the same last
        // part would share file names.
        const std::string name = app.id.substr(app.id.rfind('.') + 1);
        file["icon"].push_back(name + ".png,1," + app.id);
        nlohmann::ordered_json texts = nlohmann::ordered_json::object();
        // Indexing creates the entry for a tag on first use, and the next loop adds the action to
        // the same entry.
        for (const auto& [tag, tagline] : app.taglines) texts[tag]["desc"] = tagline;
        for (const auto& [tag, action] : CampaignActions()) texts[tag]["action"] = action;
        file["app"].push_back({{"id", app.id},
                               {"url", "https://play.google.com/store/apps/details?id=" + app.id},
                               {"priority", 1},
                               {"title", app.title},
                               {"desc", app.tagline},
                               {"action", kCampaignAction},
                               {"text_on_picture", false},
                               {"texts", texts},
                               {"reward", 0},
                               {"portrait_pic", {name + kPictureSuffix + ",1"}}});
    }
    return file.dump(2) + "\n";
}

bool WriteCampaign(const std::filesystem::path& outDir) {
    const auto root = outDir / "SelfAdHost" / "remote_config";
    bool ok = true;
    for (const CampaignApp& app : CampaignApps()) {
        const std::string name = app.id.substr(app.id.rfind('.') + 1);
        // The &= still runs the call after an earlier failure, so one bad picture does not stop
        // the rest and each failure gets its own message.
        ok &= WritePng(RenderCampaignIcon(app, kCampaignIconSize), root / "icon" / (name + ".png"));
        ok &= WritePng(RenderCampaignPicture(app, kCampaignPictureWidth, kCampaignPictureHeight),
                       root / "pic" / (name + kPictureSuffix));
    }
    std::error_code ec;
    // WritePng makes the folders for the pictures, but this file is written directly and needs its
    // folder made here.
    std::filesystem::create_directories(root / "conf", ec);
    std::ofstream out(root / "conf" / "normal.conf", std::ios::binary);
    out << CampaignJson();
    // Catches a file that could not be opened. The pictures already saved stay in place, and only
    // the result turns false.
    if (!out) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", (root / "conf/normal.conf").c_str());
        ok = false;
    }
    return ok;
}

}  // namespace assetgen
