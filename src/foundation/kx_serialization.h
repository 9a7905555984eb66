#pragma once
// KXSerialization: a list or a map wrapped as a record, so that it can be stored as one JSON
// object.
//
//   KXSerialization<T>     {"target":[...]}          ToList()
//   KXSerialization<K, V>  {"keys":[...],"values":[...]}   ToDictionary()
//
// The map form is written as two parallel lists in the map's order; when read back, the map is
// rebuilt from the pairs (keys[i], values[i]) up to the shorter list's length.
//
// The to_json/from_json pair takes the JSON type as a template parameter, so this header needs
// no JSON header of its own: the code that stores the record brings the library (through
// foundation/kx_player_prefs_json.h).

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

template <class K, class V = void>
struct KXSerialization {
    std::vector<K> keys;
    std::vector<V> values;
    std::map<K, V> target;

    KXSerialization() = default;
    explicit KXSerialization(std::map<K, V> map) : target(std::move(map)) {}
    const std::map<K, V>& ToDictionary() const { return target; }

    template <class Json>
    friend void to_json(Json& j, const KXSerialization& s) {
        std::vector<K> keys;
        std::vector<V> values;
        for (const auto& [k, v] : s.target) {
            keys.push_back(k);
            values.push_back(v);
        }
        j = Json{{"keys", keys}, {"values", values}};
    }
    template <class Json>
    friend void from_json(const Json& j, KXSerialization& s) {
        s.keys = j.value("keys", std::vector<K>{});
        s.values = j.value("values", std::vector<V>{});
        s.target.clear();
        const size_t n = std::min(s.keys.size(), s.values.size());
        for (size_t i = 0; i < n; ++i) s.target[s.keys[i]] = s.values[i];
    }
};

template <class T>
struct KXSerialization<T, void> {
    std::vector<T> target;

    KXSerialization() = default;
    explicit KXSerialization(std::vector<T> list) : target(std::move(list)) {}
    const std::vector<T>& ToList() const { return target; }

    template <class Json>
    friend void to_json(Json& j, const KXSerialization& s) {
        j = Json{{"target", s.target}};
    }
    template <class Json>
    friend void from_json(const Json& j, KXSerialization& s) {
        s.target = j.value("target", std::vector<T>{});
    }
};
