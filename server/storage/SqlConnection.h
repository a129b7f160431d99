#pragma once

#include <boost/container/small_vector.hpp>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace frogjump::server {

// What a caller is told when the database failed: the database's own text goes to the log only,
// as it names hosts, ports and tables.
inline constexpr std::string_view STORAGE_UNAVAILABLE = "storage unavailable";
// What a caller is told when its call failed on the server's side; the cause goes to the log.
inline constexpr std::string_view CALL_FAILED = "the call failed";

// The database failed (not a refusal of the caller's input).
class StorageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A statement's parameter. A text is only viewed: it must outlive the Query or Send it is
// passed to (each connection copies what it keeps), so that a call's keys are not copied for
// every statement.
using SqlParam = std::variant<std::int64_t, std::string_view>;

// A statement's parameters, viewed rather than copied into a list of their own for every
// statement: a braced list at the call lives until the statement returns.
class SqlParams {
  public:
    SqlParams() = default;
    SqlParams(std::initializer_list<SqlParam> params) : _params(params.begin(), params.size()) {}
    SqlParams(std::span<const SqlParam> params) : _params(params) {}
    SqlParams(const std::vector<SqlParam>& params) : _params(params) {}

    auto begin() const { return _params.begin(); }
    auto end() const { return _params.end(); }
    std::size_t size() const { return _params.size(); }
    bool empty() const { return _params.empty(); }
    const SqlParam& operator[](std::size_t index) const { return _params[index]; }

  private:
    std::span<const SqlParam> _params;
};

class SqlRow {
  public:
    // The texts of a row, nullopt for NULL; as many as the tree's rows have are kept in place.
    using Columns = boost::container::small_vector<std::optional<std::string>, 5>;

    explicit SqlRow(Columns columns) : _columns(std::move(columns)) {}
    // Moved without a throw (the columns move without allocating), so that a list of rows that
    // grows moves them rather than copies them.
    SqlRow(SqlRow&&) noexcept = default;
    SqlRow& operator=(SqlRow&&) noexcept = default;
    SqlRow(const SqlRow&) = default;
    SqlRow& operator=(const SqlRow&) = default;

    const std::string& Text(std::size_t column) const;
    // The column's text moved out of the row, for a row read once into a record: the row is
    // left without it.
    std::string TakeText(std::size_t column);
    std::int64_t Int(std::size_t column) const;

  private:
    Columns _columns;
};

// One database connection, used by one thread at a time. Statements take $1, $2... in order.
class SqlConnection {
  public:
    virtual ~SqlConnection() = default;

    virtual std::vector<SqlRow> Query(std::string_view sql, SqlParams params = {}) = 0;
    // Several statements without parameters.
    virtual void ExecuteScript(std::string_view sql) = 0;
    // A statement whose rows are not needed. A database on the other end of a network may get
    // it together with the next statement that waits (Query or Flush), which then reports its
    // failure.
    virtual void Send(std::string_view sql, SqlParams params = {});
    // Waits until every statement sent has run.
    virtual void Flush() {}
    // Whether the connection is still there, as far as can be told without a round trip: a
    // connection to a database server that restarted is gone before anything is sent on it.
    virtual bool Healthy() { return true; }
};

}  // namespace frogjump::server
