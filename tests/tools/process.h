// Runs a program as a real process with the given bytes on its standard input and collects
// its exit status and both outputs. Files stand in for pipes so no size of input or output can
// stall either side.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

struct ProcessResult {
    int exitCode = -1; // -1 when the process did not end normally
    std::string out;
    std::string err;
};

namespace process_detail {

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

inline File TempFile() {
    File file(std::tmpfile(), &std::fclose);
    if (!file) throw std::runtime_error("cannot create a temporary file");
    return file;
}

inline std::string ReadAll(FILE* file) {
    std::string data;
    std::rewind(file);
    char buffer[1 << 16];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        data.append(buffer, got);
    return data;
}

} // namespace process_detail

inline ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input = {}) {
    using namespace process_detail;
    File in = TempFile(), out = TempFile(), err = TempFile();
    if (std::fwrite(input.data(), 1, input.size(), in.get()) != input.size() || std::fflush(in.get()) != 0)
        throw std::runtime_error("cannot write the input file");
    std::rewind(in.get());

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fileno(in.get()), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fileno(out.get()), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fileno(err.get()), STDERR_FILENO);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);

    int status = 0;
    if (waitpid(pid, &status, 0) != pid) throw std::runtime_error("lost track of " + argv[0]);
    ProcessResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadAll(out.get());
    result.err = ReadAll(err.get());
    return result;
}
