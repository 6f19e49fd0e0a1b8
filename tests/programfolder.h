// The screens' tests run in an application of their own over a program folder holding the
// pictures the build made (when it made them) and, where the screen needs questions, the
// shipped question database.
#pragma once

#include "platform.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>

// The test's application, made once and left to the process's end: a static one would
// outlive the platform.
inline void ScreensApplication() {
    static int argc = 1;
    static char program[] = "test";
    static char* argv[] = {program, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

// A fresh program folder named `name` under the test's temporary folder, made the
// program folder of the test.
inline std::filesystem::path ScreensProgramFolder(const std::string& name, bool questions = true) {
    namespace fs = std::filesystem;
    ScreensApplication();
    const fs::path dir = fs::path(testing::TempDir()) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path built = QUIBO_BINARY_DIR "/programfolder";
    if (questions) {
        fs::create_directories(dir / "database");
        fs::copy_file(built / "database" / "qzd.fdb", dir / "database" / "qzd.fdb");
    }
    if (fs::exists(built / "images")) fs::copy(built / "images", dir / "images", fs::copy_options::recursive);
    SetAppPath(dir.string() + "/");
    return dir;
}

// A screen saved for the README as a test passes it (scripts/screenshots.sh collects them).
inline void Grab(QWidget* w, const char* name) {
    const std::filesystem::path shots = QUIBO_BINARY_DIR "/screens";
    std::filesystem::create_directories(shots);
    w->grab().save(QString::fromStdString((shots / name).string()));
}
