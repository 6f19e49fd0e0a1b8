#include "files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Fail(std::string* error, const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
}

} // namespace

bool ReadFileText(const std::string& fileName, std::string* content, std::string* error) {
    // O_NONBLOCK keeps a FIFO from blocking the open; the type check then refuses it.
    const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Fail(error, "cannot open " + fileName);
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        const int saved = errno;
        close(fd);
        errno = saved;
        return Fail(error, "cannot read " + fileName);
    }
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        if (error) *error = fileName + " is not a regular file";
        return false;
    }
    content->clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int saved = errno;
            close(fd);
            errno = saved;
            return Fail(error, "cannot read " + fileName);
        }
        content->append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

bool WriteFileAtomically(const std::string& fileName, const std::string& content, std::string* error,
                         unsigned mode) {
    const std::string temp = fileName + ".part";
    // Never written through a link someone left under the temporary name.
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) return Fail(error, "cannot write " + temp);
    const char* data = content.data();
    size_t left = content.size();
    bool ok = true;
    while (ok && left > 0) {
        const ssize_t n = write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) {
            data += n;
            left -= static_cast<size_t>(n);
        }
    }
    ok = ok && fsync(fd) == 0;
    const int saved = errno;
    ok = close(fd) == 0 && ok;
    if (!ok) {
        errno = saved;
        Fail(error, "cannot write " + temp);
        unlink(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), fileName.c_str()) != 0) {
        Fail(error, "cannot move " + temp + " to " + fileName);
        unlink(temp.c_str());
        return false;
    }
    // The rename itself reaches the disk with its folder.
    const size_t slash = fileName.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : fileName.substr(0, slash);
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}
