// Program entry of the game client.
#pragma once

class QApplication;

// Creates the forms in their order and runs the session until the background window
// closes. AppPath must be set.
int ClientMain(QApplication& app);

// A request from outside (a termination signal, the desktop logging out) to end the
// session as the quit button does: open screens close and the shutdown runs in order.
bool QuitRequested();
void RequestQuit();

// Called first thing in main, before any thread exists, so that every thread inherits it.
void BlockTerminationSignals();
