/*
 * Reads a fetched row's columns as text or integers, turning a missing, NULL or malformed one into
 * a StorageError.
 */
#include "server/storage/SqlConnection.h"

#include <charconv>
#include <utility>

namespace frogjump::server {

const std::string& SqlRow::Text(std::size_t column) const {
    if (column >= _columns.size() || !_columns[column]) {
        throw StorageError("column " + std::to_string(column) + " is missing or null");
    }
    return *_columns[column];
}

std::string SqlRow::TakeText(std::size_t column) {
    Text(column);  // throws when it is missing
    // Leaves nullopt behind, so reading the same column again throws.
    return *std::exchange(_columns[column], std::nullopt);
}

std::int64_t SqlRow::Int(std::size_t column) const {
    const std::string& text = Text(column);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first non-digit: "12a" gives 12 without an error, and only the end
    // check rejects it.
    if (error != std::errc() || end != text.data() + text.size()) {
        throw StorageError("column " + std::to_string(column) + " is not an integer: " + text);
    }
    return value;
}

void SqlConnection::Send(std::string_view sql, SqlParams params) {
    // Unless overridden, it runs at once, so a failure surfaces here.
    Query(sql, params);
}

}  // namespace frogjump::server
