#pragma once
// DataBg: one row of the backdrop catalogue, and the small CSV reader the catalogue is read with.
//
// The reader turns a text table with a header line into rows (column name -> value):
//   - lines end at "\r\n", "\n\r", "\n" or "\r";
//   - fewer than two lines give no rows; the first line names the columns;
//   - a line is split at every comma outside a pair of double quotes; a line whose first field
//     is empty (blank lines too) is skipped;
//   - only the columns the header names are kept (extra fields dropped, missing ones absent);
//   - a field loses its leading and trailing double quotes and every backslash, then becomes an
//     int when it reads as one, else a float when it reads as one, else stays text.
// A UTF-8 byte order mark in front of the header is ignored.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

using CsvValue = std::variant<int, float, std::string>;
using CsvRow = std::map<std::string, CsvValue, std::less<>>;

namespace CsvTable {
// The rows in file order.
std::vector<CsvRow> Read(std::string_view text);
// Splits one line at the commas that are outside double quotes (quotes are kept).
std::vector<std::string> SplitLine(std::string_view line);
// A value as text: ints and floats in their shortest decimal form.
std::string ToText(const CsvValue& value);
}  // namespace CsvTable

struct DataBg {
    std::string id;  // also the picture's file name under "bg/"
    int order = 0;   // display order, ascending

    // The row's "Id" as text and its "Order" read as an integer. Nothing (and a warning) when
    // the row has no id; an order that is not an integer sorts the row last, with a warning.
    static std::optional<DataBg> Paser(const CsvRow& row);
};
