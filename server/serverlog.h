// The server's log: one line per event on standard error, in UTF-8. Lines carry what
// clients sent (nicks, room names, reasons) and what a client sends is never trusted to
// be printable, so every line is cleaned on its way out.
#pragma once

#include <string>

// `text` as the log may show it: UTF-8 stays; any other byte is taken as Windows-1252, the
// code page of everything that travels; control characters (C0, DEL and the C1 block,
// where the code page's five undefined bytes land) come out as \xNN. Nothing in it can
// end a line, start one of its own or steer the operator's terminal.
std::string LogSafe(const std::string& text);

// Writes "quibo-server: " + LogSafe(line) as one line. Texts of the protocol are best
// turned to UTF-8 first (Cp1252ToUtf8), where they come from.
void ServerLog(const std::string& line);
