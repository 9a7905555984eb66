/*
 * Forwards typed reads and writes to a preference store that Store() looks up afresh on each call.
 * The Set methods only change a value, while the Save methods change it and then flush. Booleans
 * travel through the integer methods, so both share one path to the store.
 */
#include "foundation/kx_player_prefs.h"

#include "engine/engine.h"

namespace {
// Not owned: a bound store must stay alive until it is unbound or replaced.
engine::Preferences* gBound = nullptr;
bool gReportedMissing = false;
}  // namespace

void KXPlayerPrefs::Bind(engine::Preferences* store) {
    gBound = store;
    // Re-arms the error, so a store missing after this call is reported once more.
    gReportedMissing = false;
}

engine::Preferences* KXPlayerPrefs::Store() {
    if (gBound) return gBound;
    if (engine::HasCurrent() && engine::Current().preferences) return engine::Current().preferences;
    // Said once (until the next Bind): every read and write would repeat it.
    if (!gReportedMissing) {
        gReportedMissing = true;
        KXLog::Error(
            "KXPlayerPrefs: no preference store is bound; reads give defaults, writes are lost");
    }
    return nullptr;
}

void KXPlayerPrefs::SetInt(std::string_view key, int value) {
    if (auto* store = Store()) store->SetInt(key, value);
}
void KXPlayerPrefs::SetBool(std::string_view key, bool value) { SetInt(key, value ? 1 : 0); }
void KXPlayerPrefs::SetString(std::string_view key, std::string_view value) {
    if (auto* store = Store()) store->SetString(key, value);
}
void KXPlayerPrefs::SaveInt(std::string_view key, int value) {
    // Set before the flush, or the new value would miss it. The flush result is not passed on to
    // the caller.
    SetInt(key, value);
    Save();
}
void KXPlayerPrefs::SaveBool(std::string_view key, bool value) {
    SetBool(key, value);
    Save();
}
void KXPlayerPrefs::SaveString(std::string_view key, std::string_view value) {
    SetString(key, value);
    Save();
}

int KXPlayerPrefs::GetInt(std::string_view key, int defaultValue) {
    auto* store = Store();
    return store ? store->GetInt(key, defaultValue) : defaultValue;
}
bool KXPlayerPrefs::GetBool(std::string_view key, bool defaultValue) {
    // A default of true is passed as 1, so with no store it comes back as 1 and reads true.
    return GetInt(key, defaultValue ? 1 : 0) == 1;
}
std::string KXPlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    auto* store = Store();
    return store ? store->GetString(key, defaultValue) : std::string(defaultValue);
}
bool KXPlayerPrefs::HasKey(std::string_view key) {
    auto* store = Store();
    return store && store->HasKey(key);
}
void KXPlayerPrefs::DeleteKey(std::string_view key) {
    if (auto* store = Store()) store->DeleteKey(key);
}
bool KXPlayerPrefs::Save() {
    auto* store = Store();
    return store && store->Save();
}
