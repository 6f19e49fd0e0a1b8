/*
 * Checks TrimmedLength and EditIsBlank on a real QLineEdit. The edit's text is replaced by its
 * trimmed form only when EditIsBlank's second argument is true.
 */
#include "edits.h"

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

TEST(Edits, BlankMeansNothingButBlanksAndControlCharacters) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QLineEdit edit;
    const struct {
        const char* text;
        bool blank;
        int length;
        const char* trimmed;
    } cases[] = {
        {"", true, 0, ""}, {" \t ", true, 0, ""}, {"  João \t", false, 4, "João"}, {"a b", false, 3, "a b"}};
    for (const auto& c : cases) {
        edit.setText(QString::fromUtf8(c.text));
        EXPECT_EQ(TrimmedLength(&edit), c.length) << c.text;
        EXPECT_EQ(EditIsBlank(&edit, false), c.blank) << c.text;
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.text)); // untouched without write-back
        EXPECT_EQ(EditIsBlank(&edit, true), c.blank) << c.text;
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.trimmed));
    }
}
