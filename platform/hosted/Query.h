#pragma once

#include <string>

#include "platform/async/Task.h"
#include "platform/hosted/App.h"
#include "platform/hosted/DataSnapshot.h"
#include "platform/hosted/QueryDefinition.h"
#include "platform/hosted/ValueChangedEvent.h"

namespace frogjump::platform {

// A read of the tree: a path, optionally ranked by a child and limited. Queries are values;
// each builder returns a new one. The backend checks the ranking (which children may order,
// limits from 1 to 1000) and refuses others with INVALID_ARGUMENT.
class Query {
  public:
    Query(App app, QueryDefinition definition);

    Query OrderByChild(std::string child) const;
    Query LimitToLast(int limit) const;
    Query LimitToFirst(int limit) const;

    // A one-shot read. The snapshot holds nothing when nothing is stored there; a ranked read
    // lists its children in ascending order of the ordering child, ties by key.
    Task<DataSnapshot> GetValueAsync() const { return _app.GetBackend().Read(_definition); }

    const App& GetApp() const { return _app; }
    const QueryDefinition& Definition() const { return _definition; }

    ValueChangedEvent ValueChanged;

  protected:
    App _app;
    QueryDefinition _definition;
};

// A place in the tree.
class DatabaseReference : public Query {
  public:
    using Query::Query;

    // The reference `path` below this one ("a/b" descends two levels).
    DatabaseReference Child(const std::string& path) const;
    // The last segment of the path; empty at the root.
    std::string Key() const;
};

// The realtime tree of one app.
class Database {
  public:
    static Database DefaultInstance() { return Database(App::DefaultInstance()); }
    static Database GetInstance(App app) { return Database(std::move(app)); }

    DatabaseReference GetReference(const std::string& path = "/") const;
    const App& GetApp() const { return _app; }

  private:
    explicit Database(App app) : _app(std::move(app)) {}

    App _app;
};

}  // namespace frogjump::platform
