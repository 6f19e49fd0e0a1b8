// What the programs need of the operating system: their folder, waits that keep the
// window responsive, and starting other programs.
#pragma once

#include <string>
#include <vector>

// The program folder, with a trailing "/". Set once at start-up from the executable's
// location; every file name of a program is relative to it.
const std::string& AppPath();
void SetAppPath(const std::string& folder);

// A program-folder name as the shipped files spell it ("IMAGES\\0001000.PNG") resolved
// to the file that exists, whatever its case. When nothing matches, the path spelt with
// "/" under AppPath is returned, so it can be created. Names that climb out of the
// program folder ("..", absolute paths) resolve to an empty text.
std::string AppFile(const std::string& name);
// A file or folder of that name is in the program folder.
bool Exists(const std::string& name);
// The same under any folder.
std::string ResolveIn(const std::string& folder, const std::string& name);

// A folder of this user's own for files that live while the programs run:
// $XDG_RUNTIME_DIR/<name>, or /tmp/<name>-<uid> when there is no runtime folder. Made
// when missing; empty when it is not a private folder of ours (anyone can make the /tmp one).
std::string PrivateRuntimeFolder(const std::string& name);

// Keeps processing window messages until `ms` milliseconds have passed.
void WaitMilliseconds(int ms);
// A termination signal (SIGTERM, SIGINT, SIGHUP) waits to be read: the programs block them
// and read them on the UI thread, so a wait that holds that thread can end early for them.
bool TerminationPending();

// Starts argv[0] with the arguments (no shell), in `workDir` when given. `hidden` gives
// the program no terminal input or output. With `wait`, blocks until it has ended.
// True when the program started.
bool RunProgram(const std::vector<std::string>& argv, bool hidden, bool wait,
                const std::string& workDir = {});
