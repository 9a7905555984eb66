/*
 * Writes the installation's record to the document store under an id that may arrive only later.
 * Init fills that id from the preferences or asks for it, and until it is there SetAsync turns
 * writes away. The advertising-id sync runs from SyncAdIdOnce through SetAdId to SetAsync, and the
 * callback handed down that chain sets the stored flag that ends later tries. A refused write
 * drops the callback, so the next run tries again.
 */
#include "analytics/kx_firestore.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/wall_clock.h"
#include "foundation/kx_log.h"
#include "foundation/kx_player_prefs.h"
#include "services/doc_store.h"

namespace KX {

namespace {
const KXLogger kLog("KX.Firestore");
constexpr size_t kShownIdCharacters = 4;
}  // namespace

std::string KXFirestore::Masked(std::string_view id) {
    if (id.empty()) return "(none)";
    // At most half of an id is shown, so short ones are not given away: 6 characters show 3, a
    // single one shows none.
    return fmt::format("{}…({} chars)", id.substr(0, std::min(kShownIdCharacters, id.size() / 2)),
                       id.size());
}

void KXFirestore::Init() {
    firebaseInstanceId = KXPlayerPrefs::GetString(Prefs_FrebaseInstanceId);
    kLog.Debug("KXFirestore Init:{}", Masked(firebaseInstanceId));
    // asking_ keeps a second Init from sending another request while the first is still open.
    if (!firebaseInstanceId.empty() || asking_ || !FirebaseReady() ||
        !services_.requestAppInstanceId)
        return;
    asking_ = true;
    services_.requestAppInstanceId(
        [this, alive = std::weak_ptr<bool>(alive_)](const std::string& id) {
            // This must come before any use of a member, because the captured this dangles once
            // alive_ is gone.
            if (alive.expired()) return;
            // Cleared before the empty check, so that after an empty answer a later Init can ask
            // again.
            asking_ = false;
            if (id.empty()) {
                kLog.Warning("KXFirestore: the analytics client answered no app-instance id");
                return;
            }
            firebaseInstanceId = id;
            kLog.Debug("KXFirestore app-instance id:{}", Masked(id));
            KXPlayerPrefs::SaveString(Prefs_FrebaseInstanceId, id);
        });
}

void KXFirestore::SetAdId(const std::string& userId, const std::string& adid,
                          std::function<void()> callback) {
    const engine::CivilTime today = engine::Now().Local();
    const nlohmann::json record = {
        {"platform", services_.isIPhone ? "iOS" : "Android"},
        {"uid", userId},
        {"adid", adid},
        {"first_login", fmt::format("{:04}{:02}{:02}", today.year, today.month, today.day)},
    };
    SetAsync(kCollection, record, std::move(callback));
}

void KXFirestore::SyncAdIdOnce(const std::string& userId, const std::string& adid) {
    if (syncedThisRun_) return;
    // Set before the other checks, so a call with an empty advertising id also uses up this run's
    // try.
    syncedThisRun_ = true;
    const bool synced = KXPlayerPrefs::GetBool(Prefs_SyncAdid, false);
    kLog.Info("OnISSdkInitSuccess! syncAdid:{}", synced);
    if (synced) return;
    kLog.Debug("advertisingIdentifier:{}", Masked(adid));
    if (adid.empty()) return;
    SetAdId(userId, adid, [] { KXPlayerPrefs::SaveBool(Prefs_SyncAdid, true); });
}

void KXFirestore::SetAsync(const std::string& collection, const nlohmann::json& data,
                           std::function<void()> callback) {
    if (!FirebaseReady() || firebaseInstanceId.empty() || !services_.store) {
        kLog.Warning("KXFirestore SetAsync Fail! Firebase Not Ready");
        return;
    }
    if (collection.empty()) {
        kLog.Warning("KXFirestore SetAsync Fail! collectionName is empty");
        return;
    }
    // An empty object or array is refused just as null is.
    if (data.is_null() || data.empty()) {
        kLog.Warning("KXFirestore SetAsync Fail! data is empty");
        return;
    }
    kLog.Info("KXFirestore SetAsync collectionName:{},id:{}", collection,
              Masked(firebaseInstanceId));
    services_.store->SetAsync(
        collection, firebaseInstanceId, data,
        [callback = std::move(callback)](const services::DocumentWriteResult& result) {
            // The write counts as done whatever its outcome; a failure is only logged.
            if (!result.ok) kLog.Warning("KXFirestore write failed: {}", result.error);
            kLog.Info("KXFirestore SetAsync Success! ");
            if (callback) callback();
        });
}

}  // namespace KX
