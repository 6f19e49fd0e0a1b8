// Where Windows-1252 byte strings meet the screen's Unicode text.
#pragma once

#include <QString>
#include <string>

QString FromCp1252(const std::string& bytes);
// Characters Windows-1252 cannot hold become "?".
std::string ToCp1252(const QString& text);
