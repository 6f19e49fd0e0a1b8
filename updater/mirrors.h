// Choosing the mirror: each is timed on a small file, and the fastest that has the update
// package delivers it.
#pragma once
#include <string>
#include <vector>

// Lower case, with "http://" in front unless it is there already.
std::string NormalizeHost(const std::string& text);
// An average probe time in milliseconds as the probe reports it: the minutes without a
// leading zero, then the milliseconds in three digits (the whole seconds are dropped).
std::string ProbeTimeText(double averageMs);
// A probe table entry: the time right-aligned in five characters (or "-----" for a failed
// mirror, whose time does not read as a number above 0), ") " and the address.
std::string ProbeEntry(const std::string& timeText, const std::string& address);
// The address of an entry, with an earlier probe key taken off.
std::string ProbeAddress(const std::string& entry);
// The entries sorted by their text, case ignored, and the answering mirrors in that
// order, each ending in "/".
std::vector<std::string> OrderMirrors(std::vector<std::string>& entries);
// The address with a "/" at its end.
std::string WithSlash(const std::string& address);
