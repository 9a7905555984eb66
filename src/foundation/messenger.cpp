/*
 * Holds the shared chain table and ties its clean-up to a helper component, which AddListener
 * creates through EnsureHelper and whose OnDisable erases the chains not marked permanent.
 */
#include "foundation/messenger.h"

#include <algorithm>

#include "engine/engine.h"

std::map<std::string, Messenger::Chain, std::less<>> Messenger::eventTable;
std::vector<std::string> Messenger::permanentMessages;
MessengerHelper* Messenger::messengerHelper = nullptr;

// Marks the name rather than a chain, so it may be called before anyone listens.
void Messenger::MarkAsPermanent(std::string_view name) {
    if (std::find(permanentMessages.begin(), permanentMessages.end(), name) ==
        permanentMessages.end()) {
        permanentMessages.emplace_back(name);
    }
}

void Messenger::Cleanup() {
    // Collect first, then remove, so the table is not changed while it is walked.
    std::vector<std::string> doomed;
    for (const auto& [name, chain] : eventTable) {
        if (std::find(permanentMessages.begin(), permanentMessages.end(), name) ==
            permanentMessages.end()) {
            doomed.push_back(name);
        }
    }
    // The whole chain goes, so the name can later be registered with another signature.
    for (const std::string& name : doomed) eventTable.erase(name);
}

void Messenger::EnsureHelper() {
    // Without an engine nothing is created, and the next AddListener tries again.
    if (messengerHelper || !engine::HasCurrent()) return;
    engine::Node* node = engine::Current().CreateNode("MessengerHelper");
    messengerHelper = node->AddComponent<MessengerHelper>();
}

MessengerHelper::~MessengerHelper() {
    // Clearing the pointer lets a later AddListener create a new helper.
    if (Messenger::messengerHelper == this) Messenger::messengerHelper = nullptr;
}

void MessengerHelper::OnDisable() { Messenger::Cleanup(); }
