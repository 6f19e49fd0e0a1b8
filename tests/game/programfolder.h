// The screens' tests run in an application of their own over a program folder holding the
// shipped question database and, when the build made them, the pictures.
#pragma once

#include "platform.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <filesystem>

inline std::filesystem::path ScreensProgramFolder(const std::string& name) {
    namespace fs = std::filesystem;
    static int argc = 1;
    static char program[] = "test";
    static char* argv[] = {program, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);  // left to the process's end
    const fs::path dir = fs::path(testing::TempDir()) / name;
    fs::remove_all(dir);
    fs::create_directories(dir / "database");
    const fs::path built = QUIBO_BINARY_DIR "/programfolder";
    fs::copy_file(built / "database" / "qzd.fdb", dir / "database" / "qzd.fdb");
    if (fs::exists(built / "images")) fs::copy(built / "images", dir / "images", fs::copy_options::recursive);
    SetAppPath(dir.string());
    return dir;
}
