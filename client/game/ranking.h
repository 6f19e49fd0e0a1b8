// The records screen and the records file "zfmg.dat": the ten best local results,
// encrypted, one line each.
#pragma once

#include "form.h"
#include "gamesession.h"
#include "records.h"

#include <QTimer>
#include <string>
#include <vector>

class QTableWidget;
class TPictureButton;

class TFormRanking : public TClientForm {
    Q_OBJECT
  public:
    explicit TFormRanking(QWidget* parent);

    QTableWidget* sgdScore;
    TPictureButton* pnbVoltar;
    QTimer TimerClose;

    // The records table; with a local session its results are stored into it first.
    void ShowRecords(const TGameSession* session = nullptr);
    // An online match's results, all eight slots; nothing is stored.
    void ShowMatchResults(const TGameSession& match);
    // Fills the table with record lines ("prize|questions|name"), the best at the top.
    void ShowLines(const std::vector<std::string>& lines);

  private:
    // Shown until closed (or, for results, until its timer closes it).
    void ShowTable(bool closesItself);
    // A line as the voice says it: place, name, prize and questions.
    std::string RowReading(int row) const;
    // Stores the table; a file that could not be read is first kept aside. False, with the
    // log and the player told, when the results could not be saved.
    bool StoreRecords(const std::string& fileName, const TRecordsFile& found,
                      const std::vector<std::string>& lines);
};

extern TFormRanking* FormRanking;
