#include "store.h"

std::unique_ptr<TStore> OpenSqliteStore(const std::string&, std::string* error) {
    if (error) *error = "not built yet";
    return nullptr;
}
