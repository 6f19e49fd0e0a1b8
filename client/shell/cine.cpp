/*
 * Shows films and still pictures in one screen. PlayVideo opens the film in a TFilmPlayer whose
 * FrameReady pictures land in an inner panel, laid over the frame picture this form paints, then
 * runs the form modally until Ended or Esc closes it. ShowPicture instead shows a label over the
 * same frame for a fixed time. Every close passes through done, which stops the player and its
 * sound unless a picture is showing. The handler registry is a process-wide set of packed codes
 * that filmplayer.cpp consults before it accepts a film's codec.
 */
#include "cine.h"

#include "audio.h"
#include "filmplayer.h"
#include "platform.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <filesystem>
#include <set>

TFormCine* FormCine = nullptr;

// A function-local static is built on its first call, so the set is ready even when a handler is
// installed during other static initialisation.
static std::set<uint32_t>& Handlers() {
    static std::set<uint32_t> handlers;
    return handlers;
}

// Packs the first character into the lowest byte: in FourCC("mgxv"), 'm' is bits 0-7 and 'v' is
// bits 24-31. The fifth array element is the string's terminator and is not read.
uint32_t FourCC(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
           uint32_t(uint8_t(code[3])) << 24;
}
// A set keeps one copy, so installing a code twice and removing it once leaves it uninstalled;
// removing an absent code does nothing.
void InstallVideoHandler(uint32_t handler) {
    Handlers().insert(handler);
}
void RemoveVideoHandler(uint32_t handler) {
    Handlers().erase(handler);
}
bool VideoHandlerInstalled(uint32_t handler) {
    return Handlers().count(handler) > 0;
}

// The panel the film is drawn in: black until the first picture, then the latest one,
// stretched to the panel (which only differs from the film's size in full-screen mode).
class TFilmPanel : public QWidget {
  public:
    explicit TFilmPanel(QWidget* parent) : QWidget(parent) {}
    // Replacing the picture only schedules a repaint. Clear stores a null image, which paintEvent
    // draws as black.
    void SetPicture(const QImage& picture) {
        picture_ = picture;
        update();
    }
    void Clear() { SetPicture({}); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (picture_.isNull())
            p.fillRect(rect(), Qt::black);
        else
            p.drawImage(rect(), picture_);
    }

  private:
    QImage picture_;
};

// Both the panel and the picture label start hidden until PlayVideo or ShowPicture shows the one
// it needs. The lambda drops the picture's time, because only the latest picture is drawn.
TFormCine::TFormCine(QWidget* parent) : TClientForm("FormCine", parent) {
    pnCine = new TFilmPanel(this);
    pnCine->setObjectName("pnCine");
    pnCine->hide();
    imgPicture = new QLabel(this);
    imgPicture->setObjectName("imgPicture");
    imgPicture->hide();
    player_ = new TFilmPlayer(this);
    connect(player_, &TFilmPlayer::FrameReady, this,
            [this](const QImage& picture, qint64) { pnCine->SetPicture(picture); });
    connect(player_, &TFilmPlayer::Ended, this, &TFormCine::MediaPlayerNotify);
}

// The frame is loaded once per form; a failed load leaves frameLoaded_ false, so the next call
// tries again, and paintEvent fills black meanwhile.
void TFormCine::LoadFrame() {
    if (frameLoaded_) return;
    frameLoaded_ = frame_.load(QString::fromStdString(AppFile("images\\cine.jpg")));
    update();
}

void TFormCine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (frame_.isNull())
        p.fillRect(rect(), Qt::black);
    else
        p.drawPixmap(rect(), frame_);
}

// Any earlier film is closed first, and pictureMode_ is cleared so that done stops this film's
// player and sound.
bool TFormCine::PlayVideo(const std::string& name, bool loop, bool captionBar, bool fullScreen) {
    player_->Close();
    imgPicture->hide();
    pnCine->Clear();
    pnCine->show();
    pictureMode_ = false;
    loop_ = loop;

    const Qt::WindowFlags flags = captionBar
                                      ? Qt::Tool | Qt::WindowStaysOnTopHint
                                      : Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    // setWindowFlags re-creates the window, so it is called only when the flags really change.
    if (windowFlags() != flags) setWindowFlags(flags);
    setWindowTitle(QString::fromStdString("Exibindo Video: " + name));

    const std::string path = AppFile("videos\\" + name + ".avi");
    if (path.empty() || !std::filesystem::exists(path)) {
        QMessageBox::critical(this, qApp->applicationName(),
                              QString::fromStdString("Video não encontrado: " + path));
        return true;
    }
    // An unplayable film leaves no black screen behind: the caller shows its pictures.
    if (!player_->Open(path)) return false;

    LoadFrame();
    if (fullScreen) {
        setFixedSize(QGuiApplication::primaryScreen()->geometry().size());
        pnCine->setGeometry(rect());
    } else {
        setFixedSize(800, 600);
        const QSize film = player_->FrameSize();
        // The panel is centred in the window at the film's own size: a 320x240 film in the 800x600
        // window goes to (240,180).
        QRect panel((width() - film.width()) / 2, (height() - film.height()) / 2, film.width(),
                    film.height());
        // A full-size film goes into the frame picture's screen, where the pictures go.
        if (panel.width() == 640) panel.translate(-49, 31);
        // For a 640x480 film the centring gives (80,60), and the shift makes it (31,91), the same
        // spot ShowPicture puts its pictures.
        pnCine->setGeometry(panel);
    }

    // Playback starts before ShowModal, which blocks until the form closes; the queued pictures
    // are delivered by the modal loop.
    StartFilm();
    ShowModal();
    return true;
}

// Play rewinds the film, so each loop pass starts from its first picture. The sound is started
// again on each pass, and only when the film has a sound track and the audio output is open;
// soundPlaying_ tells done to stop it.
void TFormCine::StartFilm() {
    player_->Play();
    TAudioOutput& audio = TAudioOutput::Instance();
    if (auto sound = player_->Sound(); sound && audio.IsOpen()) {
        audio.PlayEffect(sound, false);
        soundPlaying_ = true;
    }
}

// FilmEnded is emitted on every pass, before the choice between looping and closing.
void TFormCine::MediaPlayerNotify() {
    emit FilmEnded();
    if (loop_)
        StartFilm();
    else
        close();
}

// In picture mode there is no film to stop. Clearing loop_ and closing the player together prevent
// a late Ended from restarting the film.
void TFormCine::done(int result) {
    if (!pictureMode_) {
        loop_ = false;
        player_->Close();
        if (soundPlaying_) TAudioOutput::Instance().StopEffect();
        soundPlaying_ = false;
    }
    TClientForm::done(result);
}

// pictureMode_ stays set after this returns, until the next PlayVideo, so done leaves the player
// alone. The form is shown without a modal loop and waits here: 5 seconds is 5000 ms.
void TFormCine::ShowPicture(const std::string& name, int seconds) {
    pictureMode_ = true;
    pnCine->hide();
    setFixedSize(800, 600);
    LoadFrame();
    const std::string path = AppFile("images\\" + name + ".jpg");
    if (!std::filesystem::exists(path)) {
        QMessageBox::critical(this, qApp->applicationName(),
                              QString::fromStdString("Imagem não encontrada: " + path));
        return;
    }
    imgPicture->setPixmap(QPixmap(QString::fromStdString(path)));
    imgPicture->adjustSize();
    imgPicture->move(31, 91);
    imgPicture->show();
    show();
    raise();
    WaitMilliseconds(seconds * 1000);
    close();
}

// Esc goes through close and so through done, ending a film or a picture early.
void TFormCine::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TClientForm::keyPressEvent(event);
}
