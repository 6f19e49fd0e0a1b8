// Installs a question package file into the database.
#pragma once

#include <functional>
#include <string>

// `progress` gets the percentage done. The file is removed only after a completed import.
bool ImportPackageFile(const std::string& fileName, const std::function<void(int)>& progress);
