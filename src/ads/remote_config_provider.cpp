/*
 * Names the configuration modes and takes option strings apart. Both parsers share ForEachItem,
 * which cuts at ";", and differ in which items they accept and in what they do with repeated
 * names.
 */
#include "ads/remote_config_provider.h"

namespace KX {

const char* ToString(RemoteMode mode) {
    switch (mode) {
        case RemoteMode::Undefine: return "Undefine";
        case RemoteMode::Local: return "Local";
        case RemoteMode::Engine: return "Engine";
        case RemoteMode::Firebase: return "Firebase";
    }
    // Reached by a number cast to RemoteMode that matches no enumerator.
    return "Undefine";
}

void OptionMap::Set(std::string name, std::string value) {
    for (Item& item : items_) {
        if (item.first == name) {
            item.second = std::move(value);
            return;
        }
    }
    items_.emplace_back(std::move(name), std::move(value));
}

const std::string* OptionMap::Find(std::string_view name) const {
    for (const Item& item : items_)
        if (item.first == name) return &item.second;
    return nullptr;
}

namespace {

// Calls `each` with every ";"-separated item of the value.
template <class F>
void ForEachItem(std::string_view value, F&& each) {
    // A trailing ";" yields no extra item, but "a=1;;b=2" yields an empty one in the middle, which
    // both parsers drop because it has no "=".
    while (!value.empty()) {
        const size_t semicolon = value.find(';');
        each(value.substr(0, semicolon));
        if (semicolon == std::string_view::npos) break;
        value.remove_prefix(semicolon + 1);
    }
}

}  // namespace

OptionMap ParserParams2Dict(std::string_view value) {
    OptionMap map;
    ForEachItem(value, [&map](std::string_view item) {
        const size_t eq = item.find('=');
        if (eq == std::string_view::npos || eq == 0) return;
        map.Set(std::string(item.substr(0, eq)), std::string(item.substr(eq + 1)));
    });
    return map;
}

std::vector<std::pair<std::string, std::string>> ParserParams(std::string_view value) {
    std::vector<std::pair<std::string, std::string>> pairs;
    ForEachItem(value, [&pairs](std::string_view item) {
        const size_t eq = item.find('=');
        // A second "=" drops the item. Unlike in ParserParams2Dict, an empty name is kept: "=x"
        // gives an empty name with the value "x".
        if (eq == std::string_view::npos || item.find('=', eq + 1) != std::string_view::npos)
            return;
        pairs.emplace_back(std::string(item.substr(0, eq)), std::string(item.substr(eq + 1)));
    });
    return pairs;
}

}  // namespace KX
