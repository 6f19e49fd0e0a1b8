// The question database's tables, generator, trigger, indexes and stored procedure.
#pragma once

#include "firebird.h"

#include <string>
#include <vector>

const std::vector<std::string>& SchemaStatements();

// Connection parameters of the question database at `file`.
fb::ConnectParams QuestionDatabase(const std::string& file);
