/*
 * Loads a JSON campaign file and serves the app's own cross-promotion from it. SelfAd::Init
 * settles the addresses and downloads the file; Process parses it, fetches the icons, then builds
 * one campaign per app into selfAdUnitList, a little each frame. Fetch turns each asset's address
 * into a local path and marks it loaded, and the query methods offer only campaigns whose assets
 * have got that far. Bad entries are left out one by one with a logged reason, while an unreadable
 * file yields no campaigns. The queries reorder the lists they read, so repeated calls take turns.
 */
#include "ads/self_ad.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <map>
#include <utility>

#include "ads/asset_downloader.h"
#include "engine/engine.h"
#include "foundation/kx_utils.h"
#include "foundation/messenger.h"
#include "foundation/msg_type.h"

namespace KX {

namespace {

// Priorities and rewards past this are not something a campaign means.
constexpr int64_t kMaxNumber = 1'000'000;
constexpr size_t kMaxFileName = 200;
// These limits count bytes, not characters, because they are compared with the size of the string.
constexpr size_t kMaxText = 2000;
constexpr size_t kMaxLink = 2000;
// The campaign text in the debug log is cut to this many bytes.
constexpr size_t kLoggedContent = 4096;

bool HasControlOrSpace(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, a byte from 0x80 up would be negative and pass for a control
        // character; the cast lets UTF-8 text through.
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    });
}

// Only text is folded to lower case, so prefix must already be lower case. Only ASCII letters are
// folded, whatever the locale.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// The scheme's text after "scheme://" must name something.
bool SchemeWithRest(std::string_view url, std::string_view scheme) {
    return StartsWithNoCase(url, scheme) && url.size() > scheme.size();
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A whole number in range from a JSON value; nullopt for anything else.
std::optional<int> Number(const nlohmann::json& value) {
    // The unsigned case has to come first: is_number_integer is also true for unsigned values, and
    // 18446744073709551615 read as int64_t would become -1 and pass the range test. A number
    // written as 1.0 is a float and gives nullopt.
    if (value.is_number_unsigned()) {
        const auto v = value.get<uint64_t>();
        if (v > static_cast<uint64_t>(kMaxNumber)) return std::nullopt;
        return static_cast<int>(v);
    }
    if (value.is_number_integer()) {
        const auto v = value.get<int64_t>();
        if (v < -kMaxNumber || v > kMaxNumber) return std::nullopt;
        return static_cast<int>(v);
    }
    return std::nullopt;
}

// Reads an optional field: absent or null leaves `out` as it is; a value of the wrong type or
// out of range is a problem.
bool ReadString(const nlohmann::json& object, const char* key, size_t limit, std::string* out,
                std::string* problem) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_string()) {
        *problem = std::string("\"") + key + "\" is not a string";
        return false;
    }
    const auto& text = it->get_ref<const std::string&>();
    if (text.size() > limit) {
        *problem = std::string("\"") + key + "\" is longer than " + std::to_string(limit);
        return false;
    }
    *out = text;
    return true;
}

bool ReadBool(const nlohmann::json& object, const char* key, bool* out, std::string* problem) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_boolean()) {
        *problem = std::string("\"") + key + "\" is not true or false";
        return false;
    }
    *out = it->get<bool>();
    return true;
}

bool ReadNumber(const nlohmann::json& object, const char* key, int* out, std::string* problem) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    const auto value = Number(*it);
    if (!value) {
        *problem = std::string("\"") + key + "\" is not a whole number within ±" +
                   std::to_string(kMaxNumber);
        return false;
    }
    *out = *value;
    return true;
}

// A list of strings, capped; entries that are not strings are skipped.
std::vector<std::string> ReadStrings(const nlohmann::json& object, const char* key, size_t cap,
                                     const std::string& where, std::vector<std::string>* skipped) {
    std::vector<std::string> out;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return out;
    if (!it->is_array()) {
        skipped->push_back(where + "\"" + key + "\" is not a list");
        return out;
    }
    for (size_t i = 0; i < it->size(); ++i) {
        const auto& item = (*it)[i];
        // Tested before the entry is looked at, so the surplus is reported once and the loop ends.
        // Entries skipped as unusable do not use up the cap.
        if (out.size() >= cap) {
            skipped->push_back(where + "\"" + key + "\" has more than " + std::to_string(cap) +
                               " entries; the rest are left out");
            break;
        }
        if (!item.is_string() || item.get_ref<const std::string&>().size() > kMaxText) {
            skipped->push_back(where + "\"" + key + "\"[" + std::to_string(i) +
                               "] is not a short string");
            continue;
        }
        out.push_back(item.get<std::string>());
    }
    return out;
}

// The "texts" object of a campaign; each entry that is not an object of short strings under a
// language tag is named in *skipped and left out.
SelfAdTranslations ReadTranslations(const nlohmann::json& object, const std::string& where,
                                    std::vector<std::string>* skipped) {
    SelfAdTranslations out;
    const auto it = object.find("texts");
    if (it == object.end() || it->is_null()) return out;
    if (!it->is_object()) {
        skipped->push_back(where + "\"texts\" is not an object; the campaign's own texts stay");
        return out;
    }
    for (const auto& [tag, entry] : it->items()) {
        if (out.size() >= SelfAd::kMaxTranslations) {
            skipped->push_back(where + "\"texts\" has more than " +
                               std::to_string(SelfAd::kMaxTranslations) +
                               " languages; the rest are left out");
            break;
        }
        // The tag has not been checked yet and can be of any length, so the messages quote only
        // its first 40 bytes.
        const std::string name = where + "\"texts\" \"" + tag.substr(0, 40) + "\" ";
        if (!IsLanguageTag(tag)) {
            skipped->push_back(name + "is not a language tag");
            continue;
        }
        if (!entry.is_object()) {
            skipped->push_back(name + "is not an object");
            continue;
        }
        SelfAdTexts texts;
        std::string problem;
        // The first bad field stops the chain and drops the whole language. An absent field is no
        // problem: it stays empty, and TextsFor falls back to the campaign's own text for it.
        if (!ReadString(entry, "title", kMaxText, &texts.title, &problem) ||
            !ReadString(entry, "desc", kMaxText, &texts.desc, &problem) ||
            !ReadString(entry, "action", kMaxText, &texts.action, &problem)) {
            skipped->push_back(name + problem);
            continue;
        }
        out[tag] = std::move(texts);
    }
    return out;
}

}  // namespace

// A check of shape only: "pt-BR" passes, while "e", "1en" and "pt_BR" fail. It does not tell
// whether the language exists.
bool IsLanguageTag(std::string_view tag) {
    if (tag.size() < 2 || tag.size() > 35) return false;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(tag.front())) return false;
    return std::all_of(tag.begin(), tag.end(),
                       [&](char c) { return letter(c) || (c >= '0' && c <= '9') || c == '-'; });
}

bool IsOpenableLink(std::string_view url) {
    if (url.size() > kMaxLink || HasControlOrSpace(url)) return false;
    return SchemeWithRest(url, "https://") || SchemeWithRest(url, "http://") ||
           SchemeWithRest(url, "market://") || SchemeWithRest(url, "itms-apps://");
}

bool IsDownloadAddress(std::string_view url) {
    if (url.size() > kMaxLink || HasControlOrSpace(url)) return false;
    // Refuses two dots in a row anywhere in the address, even within a name such as "a..b".
    if (url.find("..") != std::string_view::npos) return false;
    return SchemeWithRest(url, "https://") || SchemeWithRest(url, "http://") ||
           SchemeWithRest(url, "file://");
}

// An empty id is refused, so a caller for whom the package is optional must test for empty first,
// as ParseFileEntry does.
bool IsPackageId(std::string_view id) {
    if (id.empty() || id.size() > 255) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '_' || c == '-';
    });
}

// Splits "file,priority,package" at the commas and trims each part: "a.png, 5, x.y" gives the file
// "a.png", the priority 5 and the package "x.y". Only the file is required, and parts after the
// third are ignored. On failure *problem says why and the result is nullopt.
std::optional<SelfAdFileEntry> ParseFileEntry(std::string_view entry, std::string* problem) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t comma = entry.find(',', start);
        parts.push_back(Trim(entry.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    SelfAdFileEntry out;
    // The loop above adds a part before it can end, so parts[0] exists even for an empty entry.
    const std::string_view file = parts[0];
    // A plain file name: it is appended to a folder address, so it may not climb out of it.
    if (file.empty() || file.size() > kMaxFileName || file == "." || file == ".." ||
        file.find("..") != std::string_view::npos ||
        file.find_first_of("/\\?#%:") != std::string_view::npos || HasControlOrSpace(file)) {
        *problem = "the file name \"" + std::string(file) + "\" is not a plain file name";
        return std::nullopt;
    }
    out.file = std::string(file);
    // A missing or empty priority keeps the default of SelfAdFileEntry, so "a.png,,x.y" is a valid
    // entry.
    if (parts.size() > 1 && !parts[1].empty()) {
        int64_t value = 0;
        const auto [end, ec] =
            std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), value);
        // The end test refuses a number with something after it, such as "5x"; the error code
        // catches text that is no number and values too large for int64_t.
        if (ec != std::errc() || end != parts[1].data() + parts[1].size() || value < 0 ||
            value > kMaxNumber) {
            *problem = "the priority \"" + std::string(parts[1]) + "\" is not a number from 0 to " +
                       std::to_string(kMaxNumber);
            return std::nullopt;
        }
        out.priority = static_cast<int>(value);
    }
    if (parts.size() > 2) {
        if (!parts[2].empty() && !IsPackageId(parts[2])) {
            *problem = "the package \"" + std::string(parts[2]) + "\" is not a package name";
            return std::nullopt;
        }
        out.package = std::string(parts[2]);
    }
    return out;
}

// Knows two grades of failure. Text that does not parse or is not an object sets *error and gives
// nullopt; a bad entry inside a good file is only named in *skipped, and the rest is kept.
std::optional<JsonSelfAd> JsonSelfAd::FromJson(std::string_view text, std::string* error,
                                               std::vector<std::string>* skipped) {
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        *error = e.what();
        return std::nullopt;
    }
    if (!root.is_object()) {
        *error = "the campaign file is not a JSON object";
        return std::nullopt;
    }
    JsonSelfAd out;
    out.icon = ReadStrings(root, "icon", SelfAd::kMaxIcons, "", skipped);
    const auto apps = root.find("app");
    // A file without apps is still a valid result, holding just the icons.
    if (apps == root.end() || apps->is_null()) return out;
    if (!apps->is_array()) {
        skipped->push_back("\"app\" is not a list");
        return out;
    }
    for (size_t i = 0; i < apps->size(); ++i) {
        const std::string where = "app[" + std::to_string(i) + "] ";
        if (out.app.size() >= SelfAd::kMaxApps) {
            skipped->push_back("\"app\" has more than " + std::to_string(SelfAd::kMaxApps) +
                               " entries; the rest are left out");
            break;
        }
        const auto& item = (*apps)[i];
        if (!item.is_object()) {
            skipped->push_back(where + "is not an object");
            continue;
        }
        JsonSelfAdJsonApp app;
        std::string problem;
        // The chain stops at the first bad field, so problem names that one. Fields that are
        // absent or null keep the defaults of JsonSelfAdJsonApp.
        const bool fields = ReadString(item, "id", 255, &app.id, &problem) &&
                            ReadString(item, "url", kMaxLink, &app.url, &problem) &&
                            ReadString(item, "title", kMaxText, &app.title, &problem) &&
                            ReadString(item, "desc", kMaxText, &app.desc, &problem) &&
                            ReadString(item, "action", kMaxText, &app.action, &problem) &&
                            ReadBool(item, "text_on_picture", &app.text_on_picture, &problem) &&
                            ReadNumber(item, "priority", &app.priority, &problem) &&
                            ReadNumber(item, "reward", &app.reward, &problem);
        if (!fields) {
            skipped->push_back(where + problem);
            continue;
        }
        if (!IsPackageId(app.id)) {
            skipped->push_back(where + "\"id\" \"" + app.id + "\" is not a package name");
            continue;
        }
        if (!IsOpenableLink(app.url)) {
            skipped->push_back(where + "\"url\" \"" + app.url +
                               "\" is not an http(s) or store link");
            continue;
        }
        // Read only once the app itself is accepted. A bad picture or translation is left out on
        // its own and does not cost the app its place.
        app.portrait_pic = ReadStrings(item, "portrait_pic", SelfAd::kMaxPictures, where, skipped);
        app.texts = ReadTranslations(item, where, skipped);
        out.app.push_back(std::move(app));
    }
    return out;
}

// ---- SelfAdCampaign

namespace {
bool AnyLoaded(const std::vector<SelfAdAssetPtr>& assets) {
    return std::any_of(assets.begin(), assets.end(),
                       [](const SelfAdAssetPtr& a) { return a && a->isLoaded; });
}
}  // namespace

// Once true, the answer is remembered and the assets are not scanned again. For an installed
// package the scan is skipped and the stored flag is returned as it is.
bool SelfAdCampaign::IsIconLoaded() {
    if (!packageInstalled && !iconLoaded) iconLoaded = AnyLoaded(assetsIcon);
    return iconLoaded;
}

bool SelfAdCampaign::IsPortraitLoaded() {
    if (!packageInstalled && !portraitLoaded) portraitLoaded = AnyLoaded(assetsPortrait);
    return portraitLoaded;
}

bool SelfAdCampaign::IsLandscapeLoaded() {
    if (!packageInstalled && !landscapeLoaded) landscapeLoaded = AnyLoaded(assetsLandscape);
    return landscapeLoaded;
}

// Takes the first loaded icon and moves it to the back, so calls take turns: with A, B and C all
// loaded, the first call returns A and leaves B, C, A. Without a loaded icon the result is empty.
std::string SelfAdCampaign::GetIconUnit() {
    for (size_t i = 0; i < assetsIcon.size(); ++i) {
        if (!assetsIcon[i] || !assetsIcon[i]->isLoaded) continue;
        // The pointer is copied first, because erase removes the slot it sits in.
        SelfAdAssetPtr icon = assetsIcon[i];
        assetsIcon.erase(assetsIcon.begin() + static_cast<std::ptrdiff_t>(i));
        assetsIcon.push_back(icon);
        return icon->assetUrl;
    }
    return {};
}

std::string SelfAdCampaign::GetInterstitial(bool isPortrait) {
    std::vector<std::string> loaded;
    for (const auto& asset : isPortrait ? assetsPortrait : assetsLandscape)
        if (asset && asset->isLoaded) loaded.push_back(asset->assetUrl);
    // The empty case returns here, so GetRandomInt is not asked to choose among zero entries.
    if (loaded.empty()) return {};
    return loaded[static_cast<size_t>(Utils::GetRandomInt(static_cast<int>(loaded.size())))];
}

// Starts from the campaign's own texts and replaces each one for which the language has a
// non-empty text, so a translation with only a title keeps the original description and action.
SelfAdTexts SelfAdCampaign::TextsFor(std::string_view language) const {
    SelfAdTexts out{title, desc, action};
    auto find = [this](std::string_view tag) -> const SelfAdTexts* {
        for (const auto& [key, value] : texts)
            if (key.size() == tag.size() &&
                std::equal(key.begin(), key.end(), tag.begin(), [](char a, char b) {
                    // Tags compare without regard to case. The casts are needed because tolower is
                    // undefined for negative char values.
                    return std::tolower(static_cast<unsigned char>(a)) ==
                           std::tolower(static_cast<unsigned char>(b));
                }))
                return &value;
        return nullptr;
    };
    const SelfAdTexts* found = find(language);
    // Falls back from "pt-BR" to "pt". Without a hyphen, find gives npos and the same tag is
    // merely searched for again. It does not work the other way: "pt" does not find "pt-BR".
    if (!found) found = find(language.substr(0, language.find('-')));
    if (found) {
        if (!found->title.empty()) out.title = found->title;
        if (!found->desc.empty()) out.desc = found->desc;
        if (!found->action.empty()) out.action = found->action;
    }
    return out;
}

// ---- SelfAd

SelfAd::SelfAd(SelfAdHooks hooks) : hooks_(std::move(hooks)) {
    // Address appends a path directly to the host, so the host needs its closing slash. An empty
    // host stays empty and does not turn into "/".
    if (!hooks_.host.empty() && hooks_.host.back() != '/') hooks_.host += '/';
}

std::string SelfAd::DefaultHost(const std::vector<std::filesystem::path>& assetRoots) {
    for (const auto& root : assetRoots) {
        std::error_code ec;
        const auto folder = std::filesystem::absolute(root / kDefaultHostFolder, ec);
        if (!ec && std::filesystem::is_directory(folder, ec))
            return "file://" + folder.string() + "/";
    }
    return {};
}

// An address that IsDownloadAddress refuses is logged and replaced by the default under the host;
// an empty one takes the default silently. With no host the result is just the path, which is why
// Init checks the address again.
std::string SelfAd::Address(const std::string& given, const char* path, const char* what) const {
    if (!given.empty()) {
        if (IsDownloadAddress(given)) return given;
        log_.Warning(
            "SelfAd: the {} address \"{}\" is not a plain http(s) or file:// address; using the "
            "default",
            what, given);
    }
    return hooks_.host + path;
}

bool SelfAd::Installed(const std::string& package) const {
    // The app itself counts as installed, so it is not offered to its own player. Without the
    // hook, any other package counts as not installed.
    if (!hooks_.ownPackage.empty() && package == hooks_.ownPackage) return true;
    return hooks_.isPackageInstalled && hooks_.isPackageInstalled(package);
}

void SelfAd::Init(const std::string& confUrl, const std::string& iconUrl,
                  const std::string& picUrl) {
    if (isInit) {
        log_.Debug("SelfAd Init: already started");
        return;
    }
    // Set before the checks below, so a start that ends for lack of a downloader or host is not
    // tried again by a later call.
    isInit = true;
    mConfUrl = Address(confUrl, kConfPath, "campaign file");
    mIconUrl = Address(iconUrl, kIconPath, "icon folder");
    mPicUrl = Address(picUrl, kPicPath, "picture folder");
    if (!hooks_.downloader) {
        log_.Error("SelfAd Init: no downloader; no self-promotion in this run");
        return;
    }
    if (!IsDownloadAddress(mConfUrl)) {
        log_.Warning("SelfAd Init: no configuration host; no self-promotion in this run");
        return;
    }
    // The download can finish after this object is gone. The callback holds only a weak reference
    // to the flag and must test it before it touches this.
    std::weak_ptr<bool> alive = alive_;
    hooks_.downloader->DownloadContent(
        mConfUrl,
        [this, alive](const std::string& text) {
            if (alive.expired()) return;
            engine::Current().Routines().Start(Process(text), node());
        },
        kContentRetry);
}

// Takes the text by value: the coroutine goes on across frames, after the reference handed to the
// download callback has ended. Each way out sets processed_, including those for an empty or
// unreadable file.
engine::Routine SelfAd::Process(std::string text) {
    log_.Debug("AdSdk selfad DownloadContent content: {}",
               text.size() > kLoggedContent ? text.substr(0, kLoggedContent) + "..." : text);
    if (text.empty()) {
        processed_ = true;
        co_return;
    }
    std::string error;
    std::vector<std::string> skipped;
    std::optional<JsonSelfAd> file = JsonSelfAd::FromJson(text, &error, &skipped);
    if (!file) {
        log_.Warning("SelfAd FromJson ex : {} ,content : {}", error,
                     text.size() > kLoggedContent ? text.substr(0, kLoggedContent) + "..." : text);
        processed_ = true;
        co_return;
    }
    for (const std::string& reason : skipped)
        log_.Warning("SelfAd: campaign file entry left out: {}", reason);

    // Icons are grouped by package, in file order, before any campaign is built, because the loop
    // over the apps looks them up by id. An icon without a package lands under the empty key,
    // which matches no app, since FromJson refuses an empty id.
    std::map<std::string, std::vector<SelfAdAssetPtr>> icons;
    for (const std::string& entry : file->icon) {
        std::string problem;
        const auto parsed = ParseFileEntry(entry, &problem);
        if (!parsed) {
            log_.Warning("SelfAd: icon entry \"{}\" left out: {}", entry, problem);
            continue;
        }
        if (!hooks_.ownPackage.empty() && parsed->package == hooks_.ownPackage) continue;
        auto asset = std::make_shared<SelfAdAsset>();
        asset->id = parsed->package;
        asset->assetUrl = mIconUrl + parsed->file;
        asset->priority = parsed->priority;
        Fetch(asset);
        icons[parsed->package].push_back(asset);
        // One entry per frame spreads the work out. Other code runs in between, so until
        // processed_ is set selfAdUnitList may hold only some of the campaigns.
        co_await engine::NextFrame();
    }
    for (const JsonSelfAdJsonApp& app : file->app) {
        if (!hooks_.ownPackage.empty() && app.id == hooks_.ownPackage) continue;
        auto found = icons.find(app.id);
        // The pointers are copied, not the assets, so an icon whose download ends later shows up
        // as loaded in the campaign too.
        selfAdUnitList.push_back(BuildCampaign(
            app, found == icons.end() ? std::vector<SelfAdAssetPtr>{} : found->second));
        co_await engine::NextFrame();
    }
    processed_ = true;
}

SelfAdCampaignPtr SelfAd::BuildCampaign(const JsonSelfAdJsonApp& app,
                                        std::vector<SelfAdAssetPtr> icons) {
    auto campaign = std::make_shared<SelfAdCampaign>();
    campaign->id = app.id;
    campaign->title = app.title;
    campaign->desc = app.desc;
    campaign->action = app.action;
    campaign->textOnPicture = app.text_on_picture;
    campaign->texts = app.texts;
    campaign->url = app.url;
    campaign->priority = app.priority;
    campaign->reward = app.reward;
    campaign->packageInstalled = Installed(app.id);
    campaign->assetsIcon = std::move(icons);
    // An installed app stays in the list, but no pictures are fetched for it.
    if (campaign->packageInstalled) return campaign;
    for (const std::string& entry : app.portrait_pic) {
        std::string problem;
        const auto parsed = ParseFileEntry(entry, &problem);
        if (!parsed) {
            log_.Warning("SelfAd: picture entry \"{}\" of {} left out: {}", entry, app.id, problem);
            continue;
        }
        auto asset = std::make_shared<SelfAdAsset>();
        asset->id = app.id;
        asset->assetUrl = mPicUrl + parsed->file;
        asset->priority = parsed->priority;
        Fetch(asset);
        campaign->assetsPortrait.push_back(asset);
    }
    return campaign;
}

// Before loading, assetUrl is the remote address; afterwards it is the local file path. A cached
// file switches it at once and without a broadcast, while a download does so later in its
// callback. Readers must therefore check isLoaded before using assetUrl as a file.
void SelfAd::Fetch(const SelfAdAssetPtr& asset) {
    AssetDownloader* downloader = hooks_.downloader;
    const std::string cached = downloader->GetCachedAssetFilePath(asset->assetUrl);
    if (!cached.empty()) {
        asset->assetUrl = cached;
        asset->isLoaded = true;
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    downloader->DownloadFile(
        asset->assetUrl,
        [asset, alive](const std::string& path) {
            if (alive.expired()) return;
            // The path is stored before the flag and the broadcast, so a listener finds an asset
            // that is ready to use. The lambda's own shared pointer keeps the asset alive until
            // then.
            asset->assetUrl = path;
            asset->isLoaded = true;
            Messenger::Broadcast<SelfAdAssetPtr>(MessengerNames::AD_ASSET_DOWNLOAD_COMPLETED,
                                                 asset);
        },
        kFileRetry);
}

// Answers true only if the campaign is not installed and has both an icon and a picture for the
// orientation. campaign may be null when only the answer matters, and it is left untouched on
// failure.
bool SelfAd::TryGetAdCampaign(const std::string& id, bool isPortrait, SelfAdCampaignPtr* campaign) {
    for (const auto& candidate : selfAdUnitList) {
        if (candidate->id != id) continue;
        if (!candidate->packageInstalled && candidate->IsIconLoaded() &&
            candidate->IsInterstitialLoaded(isPortrait)) {
            if (campaign) *campaign = candidate;
            return true;
        }
        // Only the first campaign with this id counts; a later one with the same id is not tried.
        break;
    }
    log_.Debug("TryGetAdCampaign id: {} not found!", id);
    return false;
}

// Returns the first campaign with a loaded picture and moves it to the back: from A, B, C with
// only B loaded, it returns B and leaves A, C, B. The order comes from the file and these moves;
// priority is not consulted here, and no icon is required.
SelfAdCampaignPtr SelfAd::GetInterstitial(bool isPortrait) {
    for (size_t i = 0; i < selfAdUnitList.size(); ++i) {
        SelfAdCampaignPtr campaign = selfAdUnitList[i];
        log_.Debug("Campaign debug: {} installed {} loaded {}", campaign->id,
                   campaign->packageInstalled, campaign->IsInterstitialLoaded(isPortrait));
        if (!campaign->IsInterstitialLoaded(isPortrait)) continue;
        selfAdUnitList.erase(selfAdUnitList.begin() + static_cast<std::ptrdiff_t>(i));
        selfAdUnitList.push_back(campaign);
        return campaign;
    }
    return nullptr;
}

// Walks the caller's list and moves the id it used to the back, so the next call prefers another
// one. A null list or one with nothing ready gives nullptr, and the list then stays as it was.
SelfAdCampaignPtr SelfAd::NextRecommended(std::vector<std::string>* ids, bool isPortrait) {
    if (!ids) return nullptr;
    for (size_t i = 0; i < ids->size(); ++i) {
        SelfAdCampaignPtr campaign;
        if (!TryGetAdCampaign((*ids)[i], isPortrait, &campaign)) continue;
        // Copied before the erase, which would otherwise destroy the text that is to be appended.
        std::string id = (*ids)[i];
        ids->erase(ids->begin() + static_cast<std::ptrdiff_t>(i));
        ids->push_back(std::move(id));
        return campaign;
    }
    return nullptr;
}

bool SelfAd::InterstitialReady(bool isPortrait) {
    // Bound by reference so that the result is remembered per orientation: once true, later calls
    // skip the scan. This relies on campaigns being moved within the list and not removed from it,
    // and on their own loaded flags staying true.
    bool& ready = isPortrait ? isPortraitReady : isLandscapeReady;
    if (!ready)
        ready = std::any_of(
            selfAdUnitList.begin(), selfAdUnitList.end(),
            [&](const SelfAdCampaignPtr& c) { return c->IsInterstitialLoaded(isPortrait); });
    return ready;
}

}  // namespace KX
