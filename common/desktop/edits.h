// Checks on what the player typed into an edit box.
#pragma once

class QLineEdit;

// True when the text is empty once leading and trailing blanks and control characters
// are gone; with `writeBack` the box is given the trimmed text.
bool EditIsBlank(QLineEdit* edit, bool writeBack);
int TrimmedLength(const QLineEdit* edit);
