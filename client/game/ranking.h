// The records screen and the records file "zfmg.dat": the ten best local results,
// encrypted, one line each.
#pragma once

#include "form.h"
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

    // View mode: the stored table. Record mode: the session's results, stored unless online.
    void ShowRecords(bool recordMode);

  private:
    void ShowLines(const std::vector<std::string>& lines);
    // Stores the table; a file that could not be read is first kept aside. False, with the
    // log and the player told, when the results could not be saved.
    bool StoreRecords(const std::string& fileName, const TRecordsFile& found,
                      const std::vector<std::string>& lines);
};

extern TFormRanking* FormRanking;
