/*
 * Turns CSV text into typed rows and one such row into a catalogue entry. Read cuts the text into
 * lines, splits each line into raw fields, cleans them and gives each value the narrowest type
 * that fits, keyed by the header's names. DataBg::Paser then looks up its two columns by name,
 * going back through text so that it does not matter which type a value was given.
 */
#include "presentation/data_bg.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>

#include "foundation/kx_log.h"

namespace {

// The views point into the caller's text, which must outlive them. Text ending in a line break
// yields a final empty line, and empty text yields one empty line. "a\n\nb" gives three lines,
// because two equal break characters are not a pair.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(text.substr(start, i - start));
            // A two-character break ("\r\n" or "\n\r") counts once.
            const bool pair = i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') &&
                              text[i + 1] != c;
            i += pair ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    lines.push_back(text.substr(start));
    return lines;
}

// Returns a view into the same characters, so the source must stay alive. The casts matter because
// std::isspace is undefined for negative char values, which UTF-8 bytes can be.
std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string CleanField(std::string_view raw) {
    while (!raw.empty() && raw.front() == '"') raw.remove_prefix(1);
    while (!raw.empty() && raw.back() == '"') raw.remove_suffix(1);
    std::string out;
    out.reserve(raw.size());
    for (char c : raw)
        if (c != '\\') out.push_back(c);
    return out;
}

// Numbers may carry surrounding blanks and a sign; "inf", "nan" and hex stay text.
std::optional<int> ParseInt(std::string_view s) {
    s = TrimSpaces(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    int value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole text must be consumed, so "12a" and "1.5" are refused, and so is a number outside
    // the range of int.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

std::optional<float> ParseFloat(std::string_view s) {
    s = TrimSpaces(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    std::string_view digits = s;
    if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
    if (digits.empty() ||
        !(std::isdigit(static_cast<unsigned char>(digits.front())) || digits.front() == '.'))
        return std::nullopt;
    float value = 0;
    auto [end, ec] =
        std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// The int attempt comes first because every plain integer would also read as a float. "12" becomes
// an int, "1e3" the float 1000, and "3000000000" overflows int and so becomes a float.
CsvValue ToValue(std::string text) {
    if (auto i = ParseInt(text)) return *i;
    if (auto f = ParseFloat(text)) return *f;
    return text;
}

}  // namespace

namespace CsvTable {

std::vector<std::string> SplitLine(std::string_view line) {
    // A comma splits only when an even number of quotes follows it on the line, i.e. it is not
    // inside a quoted part.
    std::vector<std::string> fields;
    // Counting down the quotes still ahead avoids tracking an open state. In 1,"a,b",2 the three
    // commas see 2, 1 and 0 quotes ahead, so the middle one is kept and the fields are 1, "a,b"
    // and 2.
    size_t quotesAfter = static_cast<size_t>(std::count(line.begin(), line.end(), '"'));
    size_t start = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            --quotesAfter;
        } else if (line[i] == ',' && quotesAfter % 2 == 0) {
            fields.emplace_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    fields.emplace_back(line.substr(start));
    return fields;
}

std::vector<CsvRow> Read(std::string_view text) {
    // Left in place, the mark would become part of the first column's name and a lookup of that
    // column would fail.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<CsvRow> rows;
    const std::vector<std::string_view> lines = SplitLines(text);
    if (lines.size() < 2) return rows;

    std::vector<std::string> header;
    for (const std::string& name : SplitLine(lines[0])) header.push_back(CleanField(name));

    for (size_t l = 1; l < lines.size(); ++l) {
        const std::vector<std::string> fields = SplitLine(lines[l]);
        // The test looks at the raw field, before quotes are removed, so a line starting with ""
        // still makes a row.
        if (fields.empty() || fields[0].empty()) continue;
        CsvRow row;
        // When the header repeats a name, the later column's value wins.
        for (size_t c = 0; c < header.size() && c < fields.size(); ++c)
            row.insert_or_assign(header[c], ToValue(CleanField(fields[c])));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string ToText(const CsvValue& value) {
    if (const int* i = std::get_if<int>(&value)) return std::to_string(*i);
    if (const float* f = std::get_if<float>(&value)) return fmt::format("{}", *f);
    return std::get<std::string>(value);
}

}  // namespace CsvTable

std::optional<DataBg> DataBg::Paser(const CsvRow& row) {
    DataBg data;
    auto id = row.find("Id");
    // The trimmed view points into the temporary text, so it is copied into a string before that
    // temporary ends.
    if (id != row.end()) data.id = std::string(TrimSpaces(CsvTable::ToText(id->second)));
    if (data.id.empty()) {
        KXLog::Warning("BackgroundManager: a catalogue row without an Id is left out");
        return std::nullopt;
    }
    auto order = row.find("Order");
    std::optional<int> parsed;
    if (order != row.end()) parsed = ParseInt(CsvTable::ToText(order->second));
    if (!parsed) {
        KXLog::Warning("BackgroundManager: backdrop '{}' has no integer Order; it is listed last",
                       data.id);
        data.order = INT_MAX;
    } else {
        data.order = *parsed;
    }
    return data;
}
