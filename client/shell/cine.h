// The film and picture screen: logo films, the opening and the end-of-game films, and
// still pictures in their place when a film cannot be played.
#pragma once

#include "form.h"

#include <cstdint>
#include <string>

class QLabel;
class TFilmPlayer;
class TFilmPanel;

class TFormCine : public TClientForm {
    Q_OBJECT
  public:
    explicit TFormCine(QWidget* parent);

    // Plays "videos\<name>.avi" modally until it ends or Esc. False only when the film
    // exists but cannot be played (unknown or uninstalled handler, broken file), so the
    // caller can show its pictures; a missing film is reported to the user here.
    bool PlayVideo(const std::string& name, bool loop, bool captionBar, bool fullScreen);
    // Shows "images\<name>.jpg" for `seconds`; Esc ends it early.
    void ShowPicture(const std::string& name, int seconds);

    void done(int result) override;

  signals:
    // The film reached its end (once per pass when looping).
    void FilmEnded();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void LoadFrame();
    void MediaPlayerNotify();
    void StartFilm();

    QLabel* imgPicture;
    TFilmPanel* pnCine;
    TFilmPlayer* player_;
    QPixmap frame_;
    bool frameLoaded_ = false;
    bool pictureMode_ = false;
    bool loop_ = false;
    bool soundPlaying_ = false;
};

extern TFormCine* FormCine;

// The film codecs this session accepts, by handler code (four characters packed low
// byte first). Installed at start-up, removed at the end.
uint32_t FourCC(const char (&code)[5]);
void InstallVideoHandler(uint32_t handler);
void RemoveVideoHandler(uint32_t handler);
bool VideoHandlerInstalled(uint32_t handler);
