// The question database's tables, generator, trigger, indexes and stored procedure.
#pragma once

#include <string>
#include <vector>

const std::vector<std::string>& SchemaStatements();
