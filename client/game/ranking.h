// The records screen and the records file "zfmg.dat": the ten best local results,
// encrypted, one line each.
#pragma once

#include "form.h"

#include <QTimer>
#include <string>
#include <vector>

class QTableWidget;
class TPictureButton;

// "      1000|03|Ana": prize right-aligned to 10, questions to 2 digits, the name.
std::string RecordLine(int32_t prize, int questions, const std::string& name);
// Ascending, ignoring case: by prize, then questions, then name.
void SortRecords(std::vector<std::string>& lines);
// The lines of a records file; none when it is missing or cannot be read.
std::vector<std::string> ReadRecords(const std::string& fileName);
// Written under a new name and moved over the old file, so a crash never leaves it damaged.
bool WriteRecords(const std::string& fileName, const std::vector<std::string>& lines);

class TFormRanking : public TClientForm {
    Q_OBJECT
public:
    explicit TFormRanking(QWidget* parent);

    QTableWidget* sgdScore;
    TPictureButton* pnbVoltar;
    QTimer TimerClose;

    // View mode: the stored table. Record mode: the session's results, stored unless online.
    void ShowRecords(bool recordMode);

private:
    void ShowLines(const std::vector<std::string>& lines);
};

extern TFormRanking* FormRanking;
