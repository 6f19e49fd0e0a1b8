/*
 * Trims an edit box's text of leading and trailing code units up to space, then reports whether
 * nothing is left or how long the rest is, optionally writing the trimmed text back.
 */
#include "edits.h"

#include <QLineEdit>

static QString Trimmed(const QString& text) {
    qsizetype first = 0, last = text.size();
    while (first < last && text[first].unicode() <= ' ')
        ++first;
    while (last > first && text[last - 1].unicode() <= ' ')
        --last;
    return text.mid(first, last - first);
}

bool EditIsBlank(QLineEdit* edit, bool writeBack) {
    const QString trimmed = Trimmed(edit->text());
    if (writeBack) edit->setText(trimmed);
    return trimmed.isEmpty();
}

int TrimmedLength(const QLineEdit* edit) {
    return static_cast<int>(Trimmed(edit->text()).size());
}
