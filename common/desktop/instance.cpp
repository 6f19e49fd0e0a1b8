/*
 * Lets each process advertise its window titles and read those of all live processes.
 * PublishWindowTitles writes a file named after the process ID into a private runtime folder and
 * keeps it open under an exclusive flock. PublishedWindowTitles reads every such file and deletes
 * those whose lock is free. IsAlreadyRunning matches a comma list against the titles, and
 * TitleWatcher republishes on Qt window events.
 */
#include "instance.h"

#include "cp1252.h"
#include "platform.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An open descriptor whose exclusive lock marks this process as alive; -1 before the first publish
// and after withdrawal.
int ownFile = -1; // our title file, locked for as long as we live

std::string OwnName() {
    return std::to_string(getpid());
}

// Retries writes interrupted by a signal; any other error or a zero-byte write gives false.
bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads to end of file, retrying after interrupts; a read error ends with what was read so far.
std::string ReadAll(int fd) {
    std::string data;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) data.append(buffer, static_cast<size_t>(n));
    return data;
}

} // namespace

std::string WindowRegistryFolder() {
    return PrivateRuntimeFolder("quibo-windows");
}

bool PublishWindowTitles(const std::vector<std::string>& titles) {
    std::string content;
    for (const auto& t : titles)
        content += t + '\n';
    const std::string folder = WindowRegistryFolder();
    if (folder.empty()) return false;

    // Written under a hidden name and locked before it gets its real name, so a reader
    // never sees it unlocked; the rename swaps old for new in one step.
    const std::string temp = folder + "/." + OwnName();
    const int fd = open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // Any failed step removes the hidden file, so no half-written or unlocked file stays behind.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !WriteAll(fd, content) ||
        rename(temp.c_str(), (folder + "/" + OwnName()).c_str()) != 0) {
        unlink(temp.c_str());
        close(fd);
        return false;
    }
    // The rename replaced the previous file; closing its descriptor drops the lock on that old
    // file.
    if (ownFile >= 0) close(ownFile);
    ownFile = fd;
    return true;
}

void WithdrawWindowTitles() {
    if (ownFile < 0) return;
    const std::string folder = WindowRegistryFolder();
    if (!folder.empty()) unlink((folder + "/" + OwnName()).c_str());
    close(ownFile);
    ownFile = -1;
}

std::vector<std::string> PublishedWindowTitles() {
    std::vector<std::string> titles;
    const std::string folder = WindowRegistryFolder();
    DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
    if (!dir) return titles;
    while (const dirent* entry = readdir(dir)) {
        // Skips ".", ".." and the hidden files still being written.
        if (entry->d_name[0] == '.') continue;
        const std::string path = folder + "/" + entry->d_name;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        // This process's own current file is read without a lock test.
        const bool ours = std::string(entry->d_name) == OwnName() && ownFile >= 0;
        // A shared lock can only be had when no process holds the exclusive one.
        if (!ours && flock(fd, LOCK_SH | LOCK_NB) == 0) {
            // Nobody holds it: its process has ended. Remove it unless it was replaced
            // by a live one in the meantime.
            struct stat opened {
            }, named{};
            // Compares inode numbers so that a file renamed onto this name after it was opened is
            // not deleted.
            if (fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 && opened.st_ino == named.st_ino)
                unlink(path.c_str());
            close(fd);
            continue;
        }
        std::string data = ReadAll(fd);
        close(fd);
        size_t from = 0, to;
        // Each title ends in '\n'; trailing bytes without one are not taken.
        while ((to = data.find('\n', from)) != std::string::npos) {
            titles.push_back(data.substr(from, to - from));
            from = to + 1;
        }
    }
    closedir(dir);
    return titles;
}

std::vector<std::string> ParseCommaText(const std::string& text) {
    std::vector<std::string> items;
    size_t i = 0;
    const auto separator = [](char c) { return c == ',' || static_cast<unsigned char>(c) <= ' '; };
    // `one, "two words" three` gives "one", "two words", "three"; "a,,b" gives "a", "", "b"
    // because a comma always closes an item.
    while (i < text.size()) {
        while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ')
            ++i;
        if (i >= text.size()) break;
        std::string item;
        if (text[i] == '"') {
            for (++i; i < text.size(); ++i) {
                if (text[i] != '"') {
                    item += text[i];
                } else if (i + 1 < text.size() && text[i + 1] == '"') {
                    item += '"';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
        }
        while (i < text.size() && !separator(text[i]))
            item += text[i++];
        while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ')
            ++i;
        if (i < text.size() && text[i] == ',') ++i;
        items.push_back(item);
    }
    return items;
}

bool IsAlreadyRunning(const std::string& commaList, std::string* matched) {
    const auto items = ParseCommaText(commaList);
    if (items.empty()) return false;
    const auto titles = PublishedWindowTitles();
    for (const auto& item : items) {
        int count = 0;
        for (const auto& title : titles)
            if (title.substr(0, 49).find(item) != std::string::npos) ++count;
        if (count > 1) {
            if (matched) *matched = item;
            return true;
        }
    }
    return false;
}

namespace {

class TitleWatcher : public QObject {
  public:
    // The zero-delay single-shot timer merges all window events of one event-loop turn into a
    // single Publish.
    explicit TitleWatcher(QObject* parent) : QObject(parent) {
        timer_.setSingleShot(true);
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, &TitleWatcher::Publish);
    }
    void Publish() {
        // The application name goes first, then each non-empty top-level title, converted to
        // Windows-1252.
        std::vector<std::string> titles{ToCp1252(QApplication::applicationName())};
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!w->windowTitle().isEmpty()) titles.push_back(ToCp1252(w->windowTitle()));
        // Writes only when the list changed; published_ is updated only on success, so a failed
        // write is retried at the next window event.
        if (titles != published_ && PublishWindowTitles(titles)) published_ = titles;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if ((type == QEvent::WindowTitleChange || type == QEvent::Destroy || type == QEvent::Show) &&
            watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            timer_.start();
        // Returning false lets every event carry on to its target.
        return false;
    }

  private:
    QTimer timer_;
    std::vector<std::string> published_;
};

} // namespace

void WatchWindowTitles() {
    // Parented to the application object, so it lives as long as that object; the first Publish
    // runs at once.
    auto* watcher = new TitleWatcher(qApp);
    qApp->installEventFilter(watcher);
    watcher->Publish();
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { WithdrawWindowTitles(); });
}
