/*
 * Keeps handlers under their message name in registration order and delivers a post by calling
 * them one after another. Ids come from one counter shared by all names, yet removal needs the
 * name as well as the id. There is no lock, so calls from several threads need ordering outside.
 */
#include "foundation/event_manager.h"

#include <algorithm>

MessageDispatcher::ListenerId MessageDispatcher::AddListener(std::string_view name,
                                                             Handler handler) {
    const ListenerId id = nextId_++;
    auto it = handlers_.find(name);
    if (it == handlers_.end())
        it = handlers_.emplace(std::string(name), std::vector<Entry>{}).first;
    it->second.push_back(Entry{id, std::make_shared<Handler>(std::move(handler))});
    return id;
}

void MessageDispatcher::RemoveListener(std::string_view name, ListenerId id) {
    const auto it = handlers_.find(name);
    if (it == handlers_.end()) return;
    auto& list = it->second;
    list.erase(
        std::remove_if(list.begin(), list.end(), [id](const Entry& e) { return e.id == id; }),
        list.end());
}

void MessageDispatcher::ClearListeners() { handlers_.clear(); }

void MessageDispatcher::PostMessage(std::string_view name) { PostMessageData(name, std::any{}); }

void MessageDispatcher::PostMessageData(std::string_view name, std::any data) {
    const auto it = handlers_.find(name);
    // A list stays in the map after its last handler is removed, so a known name can still have
    // nobody to call.
    if (it == handlers_.end() || it->second.empty()) return;
    // Walk a copy: a handler may register or remove handlers (of this name too) while it runs.
    const std::vector<Entry> snapshot = it->second;
    // The snapshot shares ownership of the handlers: one removed during delivery stays alive and
    // still gets this message, and one added waits for the next post.
    const Message message{std::string(name), std::move(data)};
    for (const Entry& entry : snapshot) (*entry.handler)(message);
}

size_t MessageDispatcher::ListenerCount(std::string_view name) const {
    const auto it = handlers_.find(name);
    return it == handlers_.end() ? 0 : it->second.size();
}
