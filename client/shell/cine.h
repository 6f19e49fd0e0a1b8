// The film and picture screen: logo films, the opening and the end-of-game films, and
// still pictures in their place when a film cannot be played.
#pragma once

#include "form.h"

#include <cstdint>
#include <string>

class QLabel;

class TFormCine : public TClientForm {
    Q_OBJECT
public:
    explicit TFormCine(QWidget* parent);

    // Plays "videos\<name>.avi" modally. False when the film could not be played.
    bool PlayVideo(const std::string& name, bool loop, bool captionBar, bool fullScreen);
    // Shows "images\<name>.jpg" for `seconds`; Esc ends it early.
    void ShowPicture(const std::string& name, int seconds);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* imgPicture;
    bool pictureMode_ = false;
};

extern TFormCine* FormCine;

// The film codecs this session accepts, by handler code (four characters packed low
// byte first). Installed at start-up, removed at the end.
uint32_t FourCC(const char (&code)[5]);
void InstallVideoHandler(uint32_t handler);
void RemoveVideoHandler(uint32_t handler);
bool VideoHandlerInstalled(uint32_t handler);
