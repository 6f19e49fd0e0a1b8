// Single-instance test by window titles. Every program publishes the titles of its
// windows in a per-user runtime folder, one file per process, locked while the process
// lives; a file whose lock is free belongs to a process that has gone and is removed.
// This works the same on X11, Wayland and without any display.
#pragma once

#include <string>
#include <vector>

// The folder of the title files: $XDG_RUNTIME_DIR/quibo-windows, or a private folder
// under /tmp when there is no runtime folder.
std::string WindowRegistryFolder();

// Replaces this process's published titles (the application's own title included).
bool PublishWindowTitles(const std::vector<std::string>& titles);
// Removes this process's title file (also done by the system when the process ends).
void WithdrawWindowTitles();

// Titles published by all live processes, this one included.
std::vector<std::string> PublishedWindowTitles();

// Items separated by commas or blanks; an item with blanks is in double quotes ("" is a
// quote inside quotes).
std::vector<std::string> ParseCommaText(const std::string& text);

// True with the first item that appears in the first 49 characters of more than one
// published title, case-sensitively.
bool IsAlreadyRunning(const std::string& commaList, std::string* matched = nullptr);

// The Qt side: publishes the application name and the titles of all top-level widgets,
// and keeps them up to date while they change. Call once the application object exists.
void WatchWindowTitles();
