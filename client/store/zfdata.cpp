#include "zfdata.h"

std::unique_ptr<TZfData> ZfData;
