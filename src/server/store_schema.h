// The store's schema: one list of numbered migrations shared by the SQLite and PostgreSQL back ends.
// A new table or column is one new entry here (in SQLite's dialect); both back ends then run it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace rackmoor::server {

enum class SqlDialect { Sqlite, Postgres };

// The migrations in order, as the dialect runs them; migration N is element N-1.
std::vector<std::string> SchemaMigrations(SqlDialect Dialect);

// A schema statement in SQLite's dialect rewritten for PostgreSQL (type names, NOCASE, WITHOUT ROWID).
std::string ToPostgres(std::string_view Sql);

}  // namespace rackmoor::server
