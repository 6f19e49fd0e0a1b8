#include "ranking.h"

#include "cipher.h"
#include "cp1252.h"
#include "files.h"
#include "layout.h"
#include "logfile.h"
#include "picturebutton.h"
#include "platform.h"
#include "popup.h"
#include "settings.h"
#include "speaker.h"
#include "speech.h"
#include "text.h"

#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

TFormRanking* FormRanking = nullptr;

TFormRanking::TFormRanking(QWidget* parent) : TClientForm("FormRanking", parent) {
    SetBackground("images\\recordes.jpg");
    sgdScore = new QTableWidget(10, 4, this);
    sgdScore->setObjectName("sgdScore");
    sgdScore->setGeometry(layout::records::grid);
    sgdScore->horizontalHeader()->hide();
    sgdScore->verticalHeader()->hide();
    sgdScore->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgdScore->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgdScore->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgdScore->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgdScore->setFocusPolicy(Qt::TabFocus); // a keyboard player moves through the lines
    SpeakLines(sgdScore, [this](int row) { return RowReading(row); });
    sgdScore->setShowGrid(false);
    sgdScore->setTabKeyNavigation(false);
    for (int c = 0; c < 4; ++c)
        sgdScore->setColumnWidth(c, layout::records::columns[c]);
    for (int r = 0; r < 10; ++r)
        sgdScore->setRowHeight(r, 23);
    sgdScore->setStyleSheet("QTableWidget { background: rgb(62, 56, 167); color: white; border: none;"
                            " font: bold 14px 'Liberation Sans'; } QTableWidget::item:selected { background:"
                            " rgb(232, 186, 60); color: rgb(10, 14, 52); }");
    pnbVoltar = new TPictureButton("pnbVoltar", "VOLTAR", layout::records::back, this);
    pnbVoltar->LoadPictures("images\\btn_voltar");
    connect(pnbVoltar, &QAbstractButton::clicked, this, &QDialog::accept);
    TimerClose.setInterval(8000);
    TimerClose.setSingleShot(true);
    connect(&TimerClose, &QTimer::timeout, this, &QDialog::accept);
}

// The best line goes to the top row, numbered 1.
void TFormRanking::ShowLines(const std::vector<std::string>& lines) {
    const int k = static_cast<int>(lines.size());
    for (int j = 0; j < k && k - 1 - j < 10; ++j) {
        std::string rest = lines[static_cast<size_t>(j)];
        const std::string prize = CutToken(rest, '|');
        const std::string questions = CutToken(rest, '|');
        const int row = k - 1 - j;
        const QString cells[4] = {QString::number(k - j), FromCp1252(questions), FromCp1252(rest),
                                  FromCp1252(prize)};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(c == 2 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
            sgdScore->setItem(row, c, item);
        }
    }
}

bool TFormRanking::StoreRecords(const std::string& fileName, const TRecordsFile& found,
                                const std::vector<std::string>& lines) {
    std::string why;
    bool kept = true;
    if (found.state == TRecordsFile::TState::Damaged || found.state == TRecordsFile::TState::Unreadable) {
        // What could not be read is not ours to overwrite: it is kept beside the new file.
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char suffix[32];
        std::strftime(suffix, sizeof suffix, ".%Y%m%d-%H%M%S", &local);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(fileName, ec))) {
            kept = false;
            why = "zfmg.dat is not a regular file";
        } else if (std::filesystem::rename(fileName, fileName + suffix, ec); ec) {
            kept = false;
            why = "cannot keep the old file aside: " + ec.message();
        } else {
            LogLine("RECORDS: the old zfmg.dat is kept as zfmg.dat" + std::string(suffix));
        }
    }
    if (kept && WriteRecords(fileName, lines, &why)) return true;
    LogLine("RECORDS: the results were not saved: " + why);
    if (FormPOPUP)
        FormPOPUP->ShowMessage("RECORDES",
                               QString::fromUtf8("Não foi possível gravar os recordes desta partida."), true);
    return false;
}

// The session's results of the first `players` slots, best first.
static std::vector<std::string> ResultLines(const TGameSession& game, int players) {
    std::vector<std::string> lines;
    for (int n = 1; n <= players; ++n) {
        const TPlayerSlot& slot = game.Players(n);
        if (slot.Prize > 0) lines.push_back(RecordLine(slot.Prize, slot.Questions, slot.Name));
    }
    SortRecords(lines);
    return lines;
}

void TFormRanking::ShowRecords(const TGameSession* session) {
    const bool recordMode = session != nullptr;
    pnbVoltar->setVisible(!recordMode);
    sgdScore->clearContents();
    const std::string file = AppFile("zfmg.dat");
    const TRecordsFile found = ReadRecordsFile(file);
    std::vector<std::string> stored = found.lines;
    if (found.state == TRecordsFile::TState::Damaged || found.state == TRecordsFile::TState::Unreadable)
        LogLine("RECORDS: zfmg.dat " + found.why);

    const int players = session ? session->PlayerCount : 0;
    if (recordMode) {
        const std::vector<std::string> results = ResultLines(*session, players);
        ShowLines(results);
        stored.insert(stored.end(), results.begin(), results.end());
        SortRecords(stored);
        if (stored.size() > 10) stored.erase(stored.begin(), stored.end() - 10);
        StoreRecords(file, found, stored);
    } else {
        ShowLines(stored);
    }
    if (recordMode && players < 2) return; // a single player's result is only stored
    ShowTable(recordMode);
}

void TFormRanking::ShowMatchResults(const TGameSession& match) {
    pnbVoltar->hide();
    sgdScore->clearContents();
    ShowLines(ResultLines(match, kMaxPlayers));
    ShowTable(true);
}

std::string TFormRanking::RowReading(int row) const {
    const auto cell = [this, row](int c) {
        const QTableWidgetItem* item = sgdScore->item(row, c);
        return item ? item->text().toStdString() : std::string();
    };
    return RecordReading(std::to_string(row + 1), cell(2), cell(3), cell(1));
}

void TFormRanking::ShowTable(bool closesItself) {
    if (closesItself) {
        // The results of a session or a match are read as they are shown.
        std::string results;
        for (int row = 0; row < sgdScore->rowCount() && sgdScore->item(row, 0); ++row)
            results += (results.empty() ? "" : " ") + RowReading(row);
        if (Speaker && !results.empty()) Speaker->Say(results, [this] { return isVisible(); });
        TimerClose.start();
    }
    ShowModal();
    TimerClose.stop();
}
