#include "import.h"

bool ImportPackageFile(const std::string&, const std::function<void(int)>&) { return false; }
