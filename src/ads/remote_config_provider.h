#pragma once
// The configuration providers AdConfig chooses from, and the option strings they carry.
//
// A provider answers values by key. Its base behaviour (kept by a provider that does not
// override an operation) is: not ready, no mode, "" for text, 0 for numbers, false for switches,
// no key. A provider may throw from a typed read; AdConfig turns that into a warning and the
// caller's default.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace KX {

enum class RemoteMode : int32_t { Undefine = 0, Local = 1, Engine = 2, Firebase = 3 };
const char* ToString(RemoteMode mode);

// name=value items of an option string, in the order their names first appeared. Setting a
// name that is already there replaces its value and keeps its place.
class OptionMap {
public:
    using Item = std::pair<std::string, std::string>;

    void Set(std::string name, std::string value);
    // The value of `name`, or nullptr.
    const std::string* Find(std::string_view name) const;
    bool Contains(std::string_view name) const { return Find(name) != nullptr; }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    std::vector<Item>::const_iterator begin() const { return items_.begin(); }
    std::vector<Item>::const_iterator end() const { return items_.end(); }
    bool operator==(const OptionMap&) const = default;

private:
    std::vector<Item> items_;
};

// "a=1;b=x=y" -> {a: 1, b: x=y}: items split at ";", each at its first "="; items without "="
// or with an empty name are skipped; a repeated name overwrites the value in its first place.
OptionMap ParserParams2Dict(std::string_view value);
// The same items as (name, value) pairs, keeping only items that split at "=" into exactly two
// parts ("b=x=y" is dropped); repeated names stay repeated.
std::vector<std::pair<std::string, std::string>> ParserParams(std::string_view value);

class RemoteConfigProvider {
public:
    virtual ~RemoteConfigProvider() = default;
    virtual void Init() {}
    virtual bool Ready() { return false; }
    virtual std::string GetValue(const std::string& key) { return ""; }
    virtual RemoteMode GetMode() { return RemoteMode::Undefine; }
    virtual double DoubleValue(const std::string& key) { return 0.0; }
    virtual bool BoolValue(const std::string& key) { return false; }
    virtual std::string StringValue(const std::string& key) { return ""; }
    virtual bool HasKey(const std::string& key) { return false; }
};

}  // namespace KX
