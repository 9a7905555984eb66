#pragma once
// KXFirestore: the one cloud record of an installation, in the collection "is" of the document
// service, under the analytics client's app-instance id.
//
// Init loads the instance id from the preference store ("Prefs_FrebaseInstanceId"); when there
// is none and Firebase is ready it asks the analytics client for it once, and keeps and stores
// the answer. SetAsync merges fields into the document (collection, instance id); it refuses,
// with a logged reason, while Firebase is not ready or the id is not known yet, for an empty
// collection name and for empty data. SetAdId writes the record that links the advertising id
// to the ad network's user id: "platform", "uid", "adid" and "first_login", nothing else.
//
// SyncAdIdOnce is the advertising-id sync after the ad network has started: nothing once a
// record write of this installation has completed ("Prefs_SyncAdid"), at most one try per run,
// and no write without an advertising id.
//
// Identifiers are logged masked (their first characters and their length), never in the clear.

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/singleton.h"

namespace services {
class DocumentStore;
}

namespace KX {

struct KXFirestoreServices {
    // The document service (not owned). Without one, every write fails as "not ready".
    services::DocumentStore* store = nullptr;
    // Whether the Firebase clients may be used; empty: always.
    std::function<bool()> firebaseReady;
    // Asks the analytics client for the app-instance id; the answer comes on the frame loop.
    std::function<void(std::function<void(const std::string&)>)> requestAppInstanceId;
    // "iOS" on an iPhone, "Android" everywhere else.
    bool isIPhone = false;
};

class KXFirestore : public Singleton<KXFirestore> {
public:
    static constexpr const char* kCollection = "is";
    static constexpr const char* Prefs_FrebaseInstanceId = "Prefs_FrebaseInstanceId";
    static constexpr const char* Prefs_SyncAdid = "Prefs_SyncAdid";

    explicit KXFirestore(KXFirestoreServices services) : services_(std::move(services)) {}

    // Loads the instance id, and asks for it when it is not known yet (once at a time).
    void Init() override;
    void SetAdId(const std::string& userId, const std::string& adid,
                 std::function<void()> callback);
    void SetAsync(const std::string& collection, const nlohmann::json& data,
                  std::function<void()> callback);
    void SyncAdIdOnce(const std::string& userId, const std::string& adid);

    // The first characters of an identifier and its length, for log lines.
    static std::string Masked(std::string_view id);

    std::string firebaseInstanceId;

private:
    bool FirebaseReady() const { return !services_.firebaseReady || services_.firebaseReady(); }

    KXFirestoreServices services_;
    bool asking_ = false;
    bool syncedThisRun_ = false;
    // Answers that arrive after this object is gone are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace KX
