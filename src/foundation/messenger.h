#pragma once
// Messenger: the ad library's notice bus (static). Every callback under one name has the same
// signature: no argument, one argument of type T, or two of types T and U. A registration with
// another signature is refused with an error and changes nothing; a broadcast whose argument
// types differ from the listeners' reaches nobody and logs an error.
//
// Cleanup() drops every name that is not in permanentMessages; MessengerHelper calls it when it
// is disabled (at the latest when the application shuts down).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/node.h"
#include "foundation/kx_log.h"
#include "foundation/singleton.h"

class MessengerHelper;

class Messenger {
public:
    template <class... Args>
    using Callback = std::function<void(Args...)>;

    // The registered chains by name; each chain knows its signature.
    struct Chain {
        std::type_index signature = typeid(void);
        std::string signatureName;
        std::shared_ptr<void> callbacks;  // std::vector<Callback<Args...>>
        size_t count = 0;
    };
    static std::map<std::string, Chain, std::less<>> eventTable;
    static std::vector<std::string> permanentMessages;
    static MessengerHelper* messengerHelper;

    // Returns false (and logs the error) when the name holds callbacks of another signature.
    // The argument types are spelled out: AddListener<int>(name, [](int v) { ... }).
    template <class... Args, class F>
    static bool AddListener(std::string_view name, F&& callback) {
        EnsureHelper();
        auto it = eventTable.find(name);
        if (it == eventTable.end()) it = eventTable.emplace(std::string(name), Chain{}).first;
        Chain& chain = it->second;
        const std::type_index signature = typeid(Callback<Args...>);
        if (chain.count > 0 && chain.signature != signature) {
            KXLog::Error(
                "Attempting to add listener with inconsistent signature for event type {}. "
                "Current listeners have type {} and listener being added has type {}",
                name, chain.signatureName, SignatureName<Args...>());
            return false;
        }
        if (chain.count == 0) {
            chain.signature = signature;
            chain.signatureName = SignatureName<Args...>();
            chain.callbacks = std::make_shared<std::vector<Callback<Args...>>>();
        }
        static_cast<std::vector<Callback<Args...>>*>(chain.callbacks.get())
            ->push_back(Callback<Args...>(std::forward<F>(callback)));
        ++chain.count;
        return true;
    }

    template <class... Args>
    static void Broadcast(std::string_view name, Args... args) {
        const auto it = eventTable.find(name);
        if (it == eventTable.end() || it->second.count == 0) return;
        if (it->second.signature != std::type_index(typeid(Callback<Args...>))) {
            KXLog::Error(
                "Broadcasting message \"{}\" but listeners have a different signature than "
                "the broadcaster.",
                name);
            return;
        }
        // Call a copy of the chain: a callback may add listeners while it runs.
        const auto chain =
            *static_cast<std::vector<Callback<Args...>>*>(it->second.callbacks.get());
        for (const auto& callback : chain) callback(args...);
    }

    static void MarkAsPermanent(std::string_view name);
    static void Cleanup();

private:
    template <class... Args>
    static std::string SignatureName() {
        std::string name = "Callback";
        if constexpr (sizeof...(Args) > 0) {
            std::vector<std::string> parts{kx_detail::TypeName(typeid(Args))...};
            name += "<";
            for (size_t i = 0; i < parts.size(); ++i) name += (i ? ", " : "") + parts[i];
            name += ">";
        }
        return name;
    }
    // Creates the MessengerHelper node once an engine exists.
    static void EnsureHelper();
};

class MessengerHelper : public engine::Component {
public:
    ~MessengerHelper() override;
    void OnDisable() override;
};
