// Builds the shipped question database and question package files from the bank, and
// checks either kind of file by decrypting every question in it.
#pragma once

#include "bank.h"
#include "text.h"

#include <optional>
#include <string>
#include <vector>

struct TPackageInfo {
    int number = 0;
    std::string name;            // Windows-1252
    std::optional<TDate> date;   // none: the groups carry no date
    std::string time;            // up to 8 characters
    std::string localKey;        // set: a server-only package, encrypted for that installation
    std::vector<int> categories; // empty: every category of the bank
};

// The group of a category within a package: the category number itself in the shipped
// package 1, package * 100 + category in later ones.
int GroupNumber(int package, int category);

// The categories of `info` from the bank; an unknown category number is an error.
bool SelectCategories(const std::vector<TBankCategory>& bank, const TPackageInfo& info,
                      std::vector<const TBankCategory*>* chosen, std::string* error);

// A complete database with the bank as package `info` (one group per category), written
// under a temporary name and moved into place only when complete.
bool BuildDatabase(const std::vector<TBankCategory>& bank, const TPackageInfo& info,
                   const std::string& outFile, std::string* error);

// The package file's text: Windows-1252, CR LF.
std::string PackageText(const std::vector<const TBankCategory*>& categories, const TPackageInfo& info);

struct TCheckReport {
    std::string text; // a summary per group and level, then every problem
    int questions = 0;
    int damaged = 0;
};

// Decrypts every question of a database or a package file. Server-only groups need the
// installation's key; without it they are reported as not checked.
bool CheckDatabase(const std::string& file, const std::string& localKey, bool list, TCheckReport* report,
                   std::string* error);
bool CheckPackage(const std::string& file, const std::string& localKey, bool list, TCheckReport* report,
                  std::string* error);
