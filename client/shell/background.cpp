/*
 * Sets up the frameless backdrop window of the shell. On creation it stops, marking itself
 * terminated, when another instance is running or the primary screen is under 800x600; otherwise
 * it registers the film handler for the session and removes it again on destruction. Each show
 * centres the 800x600 picture and starts a 1 ms single shot that runs TimerStartTimer. A rotatable
 * gradient is painted behind the picture. ImportPackage shows a progress panel while the update
 * package and the kept packages are imported into the database.
 */
#include "background.h"

#include "cine.h"
#include "cp1252.h"
#include "datamodule.h"
#include "gradient.h"
#include "import.h"
#include "instance.h"
#include "platform.h"
#include "program.h"
#include "text.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>

TFormBG* FormBG = nullptr;

static const uint32_t kFilmHandler = FourCC("mgxv");

// Takes the first 7 characters of the matched entry, or the whole entry when it is shorter,
// upper-cases them byte by byte and trims blanks.
QString AlreadyRunningText(const std::string& matchedEntry) {
    std::string name = matchedEntry.substr(0, 7);
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return QString::fromUtf8("Já há uma versão do ") + FromCp1252(TrimBlanks(name)) +
           QString::fromUtf8(" rodando!\r\rSe esta é uma mensagem inesperada, é possível que\r"
                             "o sistema tenha travado o software na memória...\r"
                             "Uma das soluções é reiniciar o seu computador.\r\rObrigado!");
}

QString ResolutionText() {
    return QString::fromUtf8("O requisito mínimo de resolução para jogar ZF 2006 é 800x600 pixels.\r"
                             "Por favor, altere sua configuração de vídeo e tente novamente!\r\rObrigado!");
}

// Both sides must reach the minimum: 1024x576 fails on height alone.
bool ScreenFitsGame(const QSize& screen) {
    return screen.width() >= 800 && screen.height() >= 600;
}

// The window is opaque to painting because paintEvent fills its whole rectangle with the gradient.
TFormBG::TFormBG() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName("FormBG");
    setWindowTitle("BackGround");
    setAttribute(Qt::WA_OpaquePaintEvent);

    imgBG = new QLabel(this);
    imgBG->setObjectName("imgBG");
    const QPixmap picture(QString::fromStdString(AppFile("images\\fundo.jpg")));
    imgBG->setPixmap(picture);
    imgBG->resize(800, 600);

    pnlImportar = new QFrame(this);
    pnlImportar->setObjectName("pnlImportar");
    pnlImportar->setFixedSize(361, 81);
    pnlImportar->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlImportar->setLineWidth(2);
    pnlImportar->setAutoFillBackground(true);
    pnlImportar->setStyleSheet(
        "QFrame#pnlImportar { background: rgb(10, 14, 52); border: 2px solid rgb(232, 186, 60); }"
        "QLabel { color: white; font: bold 12px 'Liberation Sans'; }");
    auto* caption =
        new QLabel(QString::fromUtf8("Aguarde... Instalando novo pacote de perguntas..."), pnlImportar);
    caption->setAlignment(Qt::AlignCenter);
    caption->setGeometry(10, 14, 341, 18);
    alpbProgress = new QProgressBar(pnlImportar);
    alpbProgress->setObjectName("alpbProgress");
    alpbProgress->setGeometry(20, 44, 321, 20);
    alpbProgress->setFormat("%p%");
    alpbProgress->setAlignment(Qt::AlignCenter);
    pnlImportar->hide();

    TimerStart.setSingleShot(true);
    // The 1 ms single shot makes TimerStartTimer run from the event loop after FormShow has
    // returned.
    TimerStart.setInterval(1);
    connect(&TimerStart, &QTimer::timeout, this, &TFormBG::TimerStartTimer);
    // The checks run in the constructor, before the window is ever shown. A refusal is recorded
    // only in terminated_.
    FormCreate();
}

TFormBG::~TFormBG() {
    FormDestroy();
}

void TFormBG::FormCreate() {
    WaitMilliseconds(500);
    std::string matched;
    if (IsAlreadyRunning("\"ZANFAR 2006\"", &matched)) {
        ShowErrorBox(AlreadyRunningText(matched));
        terminated_ = true;
        return;
    }
    if (!ScreenFitsGame(QGuiApplication::primaryScreen()->size())) {
        ShowErrorBox(ResolutionText(), true);
        terminated_ = true;
        return;
    }
    // The logo films carry the "mgxv" handler; the film player accepts it for this session.
    RemoveVideoHandler(kFilmHandler);
    InstallVideoHandler(kFilmHandler);
}

void TFormBG::FormDestroy() {
    RemoveVideoHandler(kFilmHandler);
}

void TFormBG::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

void TFormBG::FormShow() {
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // Centred on the primary screen: on a 1024x768 screen the picture lands at (112, 84).
    imgBG->move((screen.width() - imgBG->width()) / 2, (screen.height() - imgBG->height()) / 2);
    TimerStart.start();
}

void TFormBG::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintGradient(p, rect(), QColor(0, 0, 255), Qt::black, TGradientStyle::Butterfly, rotation_);
}

void TFormBG::SetGradientRotation(int degrees) {
    // Repaints only when the angle really changes.
    if (degrees == rotation_) return;
    rotation_ = degrees;
    update();
}

void TFormBG::ImportPackage() {
    TImportProgress progress;
    progress.start = [this](int maximum) {
        // A negative maximum becomes 0. A 0..0 range makes the bar a busy indicator with no
        // percentage.
        alpbProgress->setRange(0, std::max(maximum, 0));
        alpbProgress->setValue(0);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Centred across the screen and placed 480 px below the picture's top, inside the 600 px
        // picture.
        pnlImportar->move((screen.width() - pnlImportar->width()) / 2, imgBG->y() + 480);
        pnlImportar->show();
        pnlImportar->raise();
    };
    progress.step = [this](int position) {
        alpbProgress->setValue(position);
        // Every other line the screen catches up, so the panel stays alive without
        // slowing the import down.
        if (position % 2) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // A termination request stops the import between lines; the file waits for the next start.
    progress.cancelled = [] { return QuitRequested(); };
    // The imported packages are kept; a database an update replaced gets back those it lacks.
    const std::string kept = AppFile("pacotes");
    // The update file is imported only when it exists. The kept packages are reimported on every
    // call.
    if (Exists("updates\\package.zqp"))
        ImportPackageFile(dmMain->SQLConnection, AppFile("updates\\package.zqp"), progress, kept);
    ReimportKeptPackages(dmMain->SQLConnection, kept, progress);
    pnlImportar->hide();
}
