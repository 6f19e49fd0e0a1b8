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
