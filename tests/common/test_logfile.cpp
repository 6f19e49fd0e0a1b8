/*
 * Checks how a log line is formatted and how TLogFile behaves over its lifetime. Opening empties
 * an existing file and writes an open marker, every line reaches disk at once, and destruction
 * appends a close marker. An unwritable path only leaves the log unopened.
 */
#include "logfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

static std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(LogFile, LineFormat) {
    // tm_year counts from 1900 and tm_mon from 0, so these fields produce the eight date digits
    // and six time digits that appear in the expected line.
    struct tm when {};
    when.tm_year = 2006 - 1900;
    when.tm_mon = 0;
    when.tm_mday = 9;
    when.tm_hour = 7;
    when.tm_min = 5;
    when.tm_sec = 3;
    EXPECT_EQ(FormatLogLine("Randomize", when), "20060109 - 070503: Randomize\r\n");
}

TEST(LogFile, OpensEmptiedAndClosesWithItsMarkers) {
    const std::string name = testing::TempDir() + "log-test.log";
    std::ofstream(name) << "left over from the last session\n";
    {
        TLogFile log(name);
        EXPECT_TRUE(log.Opened());
        log.WriteLine("Randomize");
        // Each line is on disk as soon as it is written.
        EXPECT_NE(ReadFile(name).find("Randomize\r\n"), std::string::npos);
    }
    const std::string text = ReadFile(name);
    const std::regex expected("\\d{8} - \\d{6}: >>> LOG FILE - OPEN!\r\n"
                              "\\d{8} - \\d{6}: Randomize\r\n"
                              "\\d{8} - \\d{6}: <<< LOG FILE - CLOSE!\r\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
    std::filesystem::remove(name);
}

TEST(LogFile, UnwritablePlaceWritesNothingAndNeverFails) {
    const std::string name = testing::TempDir() + "no-such-folder/quibo.log";
    TLogFile log(name);
    EXPECT_FALSE(log.Opened());
    log.WriteLine("ignored");
    EXPECT_FALSE(std::filesystem::exists(name));
}
