// The question screen's boxes measured with the screen's own font, for the bank's checker.
#pragma once

#include "lint.h"

// Measures with Qt's fonts; starts a windowless GUI application the first time when the
// program has none.
TTextFits ScreenTextFits();
