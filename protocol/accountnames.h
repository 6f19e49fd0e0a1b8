// What a login and a nick may hold, the same for the registration form and for the server
// that keeps them. Texts in Windows-1252, as they travel.
#pragma once

#include <string>

// Only characters the code page prints: no controls (below 0x20, DEL) and none of the five
// bytes it leaves undefined, which terminals take for controls. A nick is shown to every
// player and written to the server's log.
bool PrintableCp1252(const std::string& text);
// A blank or a no-break space at either end: a nick that looks like another one.
bool BlankAtAnEnd(const std::string& text);
