// The store's back ends, chosen by OpenStore from the URL's scheme.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/store.h"

namespace rackmoor::server {

std::unique_ptr<Store> OpenSqliteStore(const std::string& Path, const StoreOptions& Options);
// Url is a libpq connection URI (postgresql:// or postgres://).
std::unique_ptr<Store> OpenPostgresStore(const std::string& Url, const StoreOptions& Options);

// The secrets a store URL holds (its password as written and percent-decoded), so that a message
// from the database library can be scrubbed of them before it is logged.
std::vector<std::string> StoreUrlSecrets(std::string_view Url);

}  // namespace rackmoor::server
