// The updater's words in three languages, and the language chosen in "lang.bin".
#pragma once

#include <string>

// The product's web address, shown as the window's link.
inline constexpr const char* kProductAddress = "www.zanfar2006.com.br";

// 1 "pt-br", 2 "en-us", 3 "ge-de" (English words): the file's whole text, trimmed and
// lower-cased, names one of them; 0 when it does not (or there is no file). With
// `writeDefault` a missing file is first written with "pt-br".
int SelectLanguage(const std::string& langFile, bool writeDefault);

// The text of a key (any case) in the language; "LANG_ERROR: " and the key for a key the
// table does not have.
std::string LangText(int languageIndex, const std::string& key);

// What the updater and its helper say when another updater still runs: T is the window
// token found, as at most seven capitals. Lines end in CR. The English opening is the
// caller's (the helper's own says "alread").
std::string RunningCopyText(int languageIndex, const std::string& token,
                            const char* englishOpening = "There is already a version of ");

// What the programs say before ending when no language could be chosen.
inline constexpr const char* kNoLanguageText =
    "Índice de Linguagem não encontrado!\n(Language Index File Not Found!)";
