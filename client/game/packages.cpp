/*
 * Builds and runs the screen where up to eight player names and the question categories for a
 * local game are chosen. The constructor lays out the name boxes, grids and buttons and wires
 * them. Showing the screen loads the packages from the data module, and changing the package
 * reloads its categories. Each category added to the chosen list is also added to the game's
 * question groups and removed at the same index, so list rows and groups stay aligned. INICIAR
 * packs the valid names into session slots and starts the game; GameOver brings back the theme and
 * input.
 */
#include "packages.h"

#include "cp1252.h"
#include "datamodule.h"
#include "edits.h"
#include "layout.h"
#include "picturebutton.h"
#include "platform.h"
#include "sound.h"
#include "speaker.h"
#include "text.h"

#include <QEvent>
#include <QHeaderView>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QTableWidget>

TFormPackages* FormPackages = nullptr;

QString SelectionHint() {
    return QString::fromUtf8(
        "Clique com o mouse no pacote desejado, depois clique na categoria desejada então clique "
        "no botão \">\" para escolher uma categoria ou \">>\" para escolher todas as categorias "
        "do pacote. Utilize os botões \"<\" e \"<<\" para realizar a operação inversa.");
}

// The warning matches NameValid's rule of at least four characters.
QString ScrollingHint() {
    return QString::fromUtf8("Atenção!!! No mínimo 4 dígitos nos nomes... ") + SelectionHint();
}

namespace {

// One style shared by both grids and the chosen list.
const char* kWell = "background: rgb(62, 56, 167); color: white; border: 1px solid rgb(232, 186, 60);"
                    " font: bold 14px 'Liberation Sans'; selection-background-color: rgb(232, 186, 60);"
                    " selection-color: rgb(10, 14, 52);";

// A one-column, read-only table whose only column stretches to the full width; a click selects the
// whole row, one row at a time.
QTableWidget* Grid(QWidget* parent, const char* name, const QRect& where) {
    auto* grid = new QTableWidget(0, 1, parent);
    grid->setObjectName(name);
    grid->setGeometry(where);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setShowGrid(false);
    grid->setStyleSheet(kWell);
    grid->setTabKeyNavigation(false); // the arrows move through the lines; Tab goes on to the next control
    return grid;
}

} // namespace

TFormPackages::TFormPackages(QWidget* parent, TLocalGame& game)
    : TClientForm("FormPackages", parent), game_(game) {
    using namespace layout::packages;
    SetBackground("images\\pacotes.jpg");
    const auto button = [this](const char* name, const char* text, const QRect& where, const char* picture) {
        auto* b = new TPictureButton(name, QString::fromUtf8(text), where, this);
        b->LoadPictures(std::string("images\\") + picture);
        return b;
    };
    // Slot n (1 to 8) lives at index n - 1 in every per-slot array. Each box is filtered by this
    // form so eventFilter sees its focus.
    for (int n = 1; n <= 8; ++n) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString("tedPlayer%1").arg(n));
        edit->setGeometry(Name(n));
        edit->setMaxLength(20);
        edit->setStyleSheet(
            "background: transparent; color: white; border: none; font: bold 16px 'Liberation Sans';");
        edit->installEventFilter(this);
        // textEdited fires only on typing, not on setText, so NameEdited's own setText does not
        // call it again.
        connect(edit, &QLineEdit::textEdited, this, [this, n] { NameEdited(n); });
        connect(edit, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
        tedPlayer[n - 1] = edit;
        auto* mark = new QLabel(this);
        mark->setObjectName(QString("imgPlayer%1").arg(n));
        mark->setGeometry(Mark(n));
        mark->setPixmap(QPixmap(QString::fromStdString(AppFile("images\\jogador_ok.png"))));
        mark->hide();
        imgPlayer[n - 1] = mark;
        pbtRem[n - 1] = button("pbtRem", "X", Clear(n), "btn_limpar");
        pbtRem[n - 1]->setObjectName(QString("pbtRem%1").arg(n));
        pbtRem[n - 1]->setAccessibleName(QString("Apagar o nome do jogador %1").arg(n));
        tedPlayer[n - 1]->setAccessibleName(QString("Jogador %1").arg(n));
        mark->setAccessibleName(QString::fromUtf8("Nome aceito"));
        // clear() does not emit textEdited, so the count and marks are refreshed here directly.
        connect(pbtRem[n - 1], &QAbstractButton::clicked, this, [this, n] {
            tedPlayer[n - 1]->clear();
            RefreshStart();
        });
    }
    // One digit is enough for the 0 to 8 valid names.
    ledParticipantes = new QLCDNumber(1, this);
    ledParticipantes->setObjectName("ledParticipantes");
    ledParticipantes->setGeometry(count);
    ledParticipantes->setSegmentStyle(QLCDNumber::Filled);
    ledParticipantes->setFrameStyle(QFrame::NoFrame);

    dbgPacote = Grid(this, "dbgPacote", packs);
    dbgCategoria = Grid(this, "dbgCategoria", groups);
    lbxSelecionadas = new QListWidget(this);
    lbxSelecionadas->setObjectName("lbxSelecionadas");
    dbgPacote->setAccessibleName("Pacotes");
    dbgCategoria->setAccessibleName("Categorias");
    lbxSelecionadas->setAccessibleName("Selecionadas");
    ledParticipantes->setAccessibleName("Participantes");
    lbxSelecionadas->setGeometry(chosen);
    lbxSelecionadas->setStyleSheet(kWell);
    // "Package - category" is wider than the list: the entry wraps rather than being cut
    // or scrolled sideways.
    lbxSelecionadas->setWordWrap(true);
    lbxSelecionadas->setTextElideMode(Qt::ElideNone);
    lbxSelecionadas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbxSelecionadas->setResizeMode(QListView::Adjust);
    connect(dbgPacote, &QTableWidget::currentCellChanged, this, [this] { PackageChanged(); });
    for (QAbstractItemView* list :
         {static_cast<QAbstractItemView*>(dbgPacote), static_cast<QAbstractItemView*>(dbgCategoria),
          static_cast<QAbstractItemView*>(lbxSelecionadas)})
        SpeakLines(list);

    pbtAdicionar = button("pbtAdicionar", ">", add, "btn_add");
    pbAdicionartTodos = button("pbAdicionartTodos", ">>", addAll, "btn_add_todos");
    pbtRemover = button("pbtRemover", "<", layout::packages::remove, "btn_rem");
    pbtRemoverTodos = button("pbtRemoverTodos", "<<", removeAll, "btn_rem_todos");
    pbtINICIAR = button("pbtINICIAR", "INICIAR", start, "btn_iniciar");
    pngbVoltar = button("pngbVoltar", "VOLTAR", back, "btn_voltar_m");
    // Removing needs a chosen category, and starting also needs a valid name; RefreshStart and the
    // add and remove handlers enable these buttons later.
    for (auto* b : {pbtRemover, pbtRemoverTodos, pbtINICIAR})
        b->setEnabled(false);

    connect(pbtAdicionar, &QAbstractButton::clicked, this, &TFormPackages::AddCategory);
    // Selects each category row in turn and adds it; AddCategory ignores entries already in the
    // list.
    connect(pbAdicionartTodos, &QAbstractButton::clicked, this, [this] {
        for (int row = 0; row < dbgCategoria->rowCount(); ++row) {
            dbgCategoria->setCurrentCell(row, 0);
            AddCategory();
        }
    });
    // The remove buttons stay enabled only while the chosen list has entries.
    const auto afterRemove = [this] {
        const bool any = lbxSelecionadas->count() > 0;
        pbtRemover->setEnabled(any);
        pbtRemoverTodos->setEnabled(any);
        RefreshStart();
    };
    connect(pbtRemover, &QAbstractButton::clicked, this, [this, afterRemove] {
        if (lbxSelecionadas->count() > 0) RemoveSelected();
        afterRemove();
    });
    connect(pbtRemoverTodos, &QAbstractButton::clicked, this, [this, afterRemove] {
        // Always removing row 0 keeps the list rows and the game's group indices shifting
        // together.
        while (lbxSelecionadas->count() > 0) {
            lbxSelecionadas->setCurrentRow(0);
            RemoveSelected();
        }
        afterRemove();
    });
    connect(pbtINICIAR, &QAbstractButton::clicked, this, &TFormPackages::pbtINICIARClick);
    connect(pngbVoltar, &QAbstractButton::clicked, this, &QDialog::accept);

    Label1 = new QLabel(SelectionHint(), this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(hint);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setStyleSheet(
        "color: rgb(220, 220, 240); background: transparent; font: 12px 'Liberation Sans';");
    astTexto = new QLabel(this);
    astTexto->setObjectName("astTexto");
    astTexto->setGeometry(scroller);
    astTexto->setStyleSheet(
        "color: rgb(255, 226, 120); background: transparent; font: bold 14px 'Liberation Sans';");
    scrollText_ = ScrollingHint();
    // The scrolling hint moves five pixels a step.
    scroller_.setInterval(40);
    // Each tick moves the text five pixels left through its left margin. Once it has gone fully
    // past the left edge, it restarts at the label's right edge. With text 300 wide and a label
    // 500 wide, the margin goes 0, -5, ..., -300, then 500.
    connect(&scroller_, &QTimer::timeout, this, [this] {
        const int width = astTexto->fontMetrics().horizontalAdvance(scrollText_);
        scrollX_ = scrollX_ - 5 < -width ? astTexto->width() : scrollX_ - 5;
        astTexto->setIndent(0);
        astTexto->setContentsMargins(scrollX_, 0, 0, 0);
        astTexto->setText(scrollText_);
    });

    // The one-millisecond single shots run after the show event returns: one focuses the first box
    // and plays the login sound, the other repaints. TimerFlash blinks every 333 ms.
    TimerShow.setSingleShot(true);
    TimerShow.setInterval(1);
    TimerRefresh.setSingleShot(true);
    TimerRefresh.setInterval(1);
    TimerFlash.setInterval(333);
    connect(&TimerShow, &QTimer::timeout, this, [this] {
        tedPlayer[0]->setFocus();
        if (EffectsChannel) EffectsChannel->PlaySound("login", false, false);
    });
    connect(&TimerRefresh, &QTimer::timeout, this, [this] { update(); });
    connect(&TimerFlash, &QTimer::timeout, this, &TFormPackages::TimerFlashTimer);
}

// Trims code points up to the space character at both ends and asks for at least four left: "
// ab_c " has four and is valid.
bool TFormPackages::NameValid(const QString& name) {
    qsizetype first = 0, last = name.size();
    while (first < last && name[first].unicode() <= ' ')
        ++first;
    while (last > first && name[last - 1].unicode() <= ' ')
        --last;
    return last - first >= 4;
}

// Marks each valid box and counts the valid names. Starting needs at least one valid name and one
// chosen category.
void TFormPackages::RefreshStart() {
    int valid = 0;
    for (int n = 0; n < 8; ++n) {
        const bool ok = NameValid(tedPlayer[n]->text());
        imgPlayer[n]->setVisible(ok);
        valid += ok;
    }
    ledParticipantes->display(valid);
    ledParticipantes->setAccessibleName(QString("Participantes: %1").arg(valid));
    pbtINICIAR->setEnabled(valid >= 1 && lbxSelecionadas->count() >= 1);
}

// Spaces become underscores. setText moves the cursor to the end, so the old position is restored,
// clamped to the new length.
void TFormPackages::NameEdited(int n) {
    QLineEdit* edit = tedPlayer[n - 1];
    const int cursor = edit->cursorPosition();
    QString text = edit->text();
    text.replace(' ', '_');
    edit->setText(text);
    EditIsBlank(edit, true);
    edit->setCursorPosition(std::min<int>(cursor, edit->text().size()));
    RefreshStart();
}

bool TFormPackages::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn)
        for (int n = 0; n < 8; ++n)
            if (watched == tedPlayer[n]) {
                // The box left may be blinking: its mark goes back to what its name says.
                RefreshStart();
                // Records which box has focus, so the flash timer and GameOver know the slot.
                FocusedSlot = n + 1;
            }
    return TClientForm::eventFilter(watched, event);
}

// The focused box's mark stays shown while its name is valid and blinks otherwise; the counter
// changes colour on every tick.
void TFormPackages::TimerFlashTimer() {
    QLabel* mark = imgPlayer[FocusedSlot - 1];
    if (NameValid(tedPlayer[FocusedSlot - 1]->text()))
        mark->show();
    else
        mark->setVisible(!mark->isVisible());
    ledBlue_ = !ledBlue_;
    ledParticipantes->setStyleSheet(ledBlue_ ? "color: rgb(90, 140, 255); background: transparent;"
                                             : "color: white; background: transparent;");
}

// Finds the DESCRICAO column by name in each package row; a null value gives an empty name.
// PackageChanged is called explicitly because setCurrentCell emits nothing when the row is already
// current.
void TFormPackages::LoadPackages() {
    if (!dmMain) return;
    const auto& packs = dmMain->cdsPacote;
    dbgPacote->setRowCount(packs.RecordCount());
    for (int row = 0; row < packs.RecordCount(); ++row) {
        const auto& values = packs.Data().rows[static_cast<size_t>(row)];
        std::string name;
        for (size_t c = 0; c < packs.Data().columns.size(); ++c)
            if (packs.Data().columns[c] == "DESCRICAO") name = values[c].value_or("");
        dbgPacote->setItem(row, 0, new QTableWidgetItem(FromCp1252(TrimBlanks(name))));
    }
    if (packs.RecordCount() > 0 && dbgPacote->currentRow() < 0) dbgPacote->setCurrentCell(0, 0);
    PackageChanged();
}

// Moves the package cursor to the selected row (row 0 when none is selected) and reopens its
// groups. Filling walks the group cursor to the last row; AddCategory moves it back to the
// selected one.
void TFormPackages::PackageChanged() {
    if (!dmMain) return;
    dmMain->cdsPacote.SetRecNo(std::max(dbgPacote->currentRow(), 0));
    dmMain->OpenGroups();
    auto& groups = dmMain->cdsGrupo;
    dbgCategoria->setRowCount(groups.RecordCount());
    for (int row = 0; row < groups.RecordCount(); ++row) {
        groups.SetRecNo(row);
        dbgCategoria->setItem(row, 0, new QTableWidgetItem(FromCp1252(dmMain->categNOME())));
    }
    if (groups.RecordCount() > 0) dbgCategoria->setCurrentCell(0, 0);
}

// The entry reads "Package - category". An entry already listed is ignored, so its group is never
// added twice. The group is added after the list item, so row and group index match for
// RemoveGroupAt.
void TFormPackages::AddCategory() {
    if (!dmMain || dmMain->cdsGrupo.RecordCount() == 0) return;
    dmMain->cdsGrupo.SetRecNo(std::max(dbgCategoria->currentRow(), 0));
    const QString entry =
        FromCp1252(TrimBlanks(dmMain->cdsPacote.FieldText("DESCRICAO")) + " - " + dmMain->categNOME());
    if (!lbxSelecionadas->findItems(entry, Qt::MatchExactly).isEmpty()) return;
    lbxSelecionadas->addItem(entry);
    game_.Questions.AddGroup(static_cast<int>(dmMain->cdsGrupo.FieldInt("IDGRUPO")));
    pbtRemover->setEnabled(true);
    pbtRemoverTodos->setEnabled(true);
    RefreshStart();
}

// The group at the same index goes first; takeItem hands the item over, so it is deleted here.
void TFormPackages::RemoveSelected() {
    const int row = lbxSelecionadas->currentRow();
    if (row < 0) return;
    game_.Questions.RemoveGroupAt(row);
    delete lbxSelecionadas->takeItem(row);
}

void TFormPackages::StartAnimations(bool run) {
    if (run) {
        TimerFlash.start();
        scroller_.start();
    } else {
        TimerFlash.stop();
        scroller_.stop();
    }
}

// Each showing starts the flash at slot 1 and reloads the packages, since their data may have
// changed.
void TFormPackages::showEvent(QShowEvent* event) {
    TClientForm::showEvent(event);
    FocusedSlot = 1;
    LoadPackages();
    StartAnimations(true);
    if (MusicChannel) MusicChannel->FadeDownWait(80, 1);
    TimerShow.start();
    TimerRefresh.start();
}

// The order matters: the names are packed before the game starts, and the theme is stopped before
// the game's music. A false return from Start restores the screen at once.
void TFormPackages::pbtINICIARClick() {
    // Until the session is over and the theme is back, the screen takes no clicks or keys
    // (a second INICIAR would start a session inside this one).
    setEnabled(false);
    PackPlayers();
    if (EffectsChannel) EffectsChannel->PlaySoundWait("boasorte");
    if (MusicChannel) {
        MusicChannel->FadeDownWait(0, 10);
        MusicChannel->StopMusic();
    }
    StartAnimations(false);
    if (!game_.Start()) GameOver();
}

void TFormPackages::GameOver() {
    StartAnimations(true);
    if (MusicChannel) {
        MusicChannel->PlayMusic("tema", true);
        MusicChannel->SetVolume(0);
        MusicChannel->FadeUpWait(80, 3);
    }
    setEnabled(true);
    // FocusedSlot runs from 1 to 8, so the index is 0 to 7.
    tedPlayer[static_cast<size_t>(FocusedSlot - 1)]->setFocus();
}

// Valid names fill slots 1, 2, ... in box order; empty or short boxes are skipped.
void TFormPackages::PackPlayers() {
    TGameSession& session = game_.Session;
    session.PlayerCount = 0;
    // Every slot is first made inactive, so slots left over from an earlier session are dropped.
    // With boxes "Ana", "Bruno", empty and "Carla", "Ana" is too short; PlayerCount ends at 2,
    // with Bruno first and Carla second.
    for (int n = 0; n < 8; ++n) {
        session.Slots[static_cast<size_t>(n)].Active = false;
        const QString name = tedPlayer[n]->text();
        if (!NameValid(name)) continue;
        TPlayerSlot& slot = session.Players(++session.PlayerCount);
        slot.Active = slot.InGame = true;
        slot.Prize = 0;
        slot.Name = ToCp1252(name.left(20));
    }
}

// The animations stop before the dialog closes, and the theme is faded back up for the screen
// underneath.
void TFormPackages::done(int result) {
    StartAnimations(false);
    TClientForm::done(result);
    if (MusicChannel) MusicChannel->FadeUp(200, 10);
}
