// Program entry of the game client.
#pragma once

class QApplication;

// Creates the forms in their order and runs the session until the background window
// closes. AppPath must be set.
int ClientMain(QApplication& app);

// The quit request (QuitRequested, RequestQuit) is the screens' own: see form.h.
#include "form.h"

// Called first thing in main, before any thread exists, so that every thread inherits it.
void BlockTerminationSignals();

// The screens' scale goes to Qt through its environment, which Qt reads once, as the
// application starts. Sets `scale` there unless the player or the desktop set one already;
// true when the factor is ours.
bool SetScreenScale(double scale);
// Takes our factor back out once Qt has read it, so the programs the client starts (the
// updater fetching a package) get the desktop's environment, not the game's scale.
void ForgetScreenScale(bool ours);
