// The session sequence of the background window, from the log's first line to the
// package hand-off after its last.
#include "background.h"

#include "audio.h"
#include "cine.h"
#include "commandline.h"
#include "cp1252.h"
#include "datamodule.h"
#include "logfile.h"
#include "mainmenu.h"
#include "options.h"
#include "platform.h"
#include "program.h"
#include "random.h"
#include "settings.h"
#include "sound.h"
#include "speaker.h"
#include "transport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <filesystem>

// Runs the whole session once. It opens the log, database, package import, sound, logo films,
// theme and TCP, then shows the menu modally. After the menu returns, it tears them down in
// roughly the reverse order, runs any package hand-off and ends the program.
void TFormBG::TimerStartTimer() {
    // A file named nosound.plz turns off music, effects and the audio output, and also skips the
    // logo films.
    const bool silent = Exists("nosound.plz");
    const QStringList arguments = QCoreApplication::arguments();
    // Only the first argument, converted to cp1252, is parsed into TcpParams; any further ones are
    // ignored.
    if (arguments.size() > 1) ParseClientArgument(ToCp1252(arguments[1]), TcpParams);
    // Stopped at once because the modal menu and the films run nested event loops, where a
    // still-running timer could start the sequence again.
    TimerStart.stop();

    Log = std::make_unique<TLogFile>(AppFile("quibo.log"));
    // A log that cannot be written is not fatal: the session goes on and its lines go to standard
    // error.
    if (!Log->Opened())
        LogLine("LOG: quibo.log cannot be written (" + Log->Error() +
                "); the session's lines go to standard error");
    Randomize();
    // Derived from the program folder in the same way as the local game's key in ClientMain, so
    // both agree.
    TcpParams.LocalKey = LocalKeyFor(AppPath());
    LogLine("Randomize");
    if (SecretsOpenToOthers(AppFile(kSecretsFileName)))
        LogLine("SETTINGS: secrets.cfg can be read by other users; keep it readable by its owner only");
    // The client-dataset library is a Windows component with nothing to register here.
    LogLine("MIDAS.DLL Registered");

    // Without the question database nothing else is opened: the reason is logged, the log is
    // closed and the error box is shown before the program ends.
    if (!OpenDatabase()) {
        LogLine("DATABASE: " +
                (dmMain->LastError().empty() ? std::string("no reason given") : dmMain->LastError()));
        LogLine("DB OPEN FAIL");
        LogLine("Close Signal Sent");
        Log.reset();
        ShowErrorBox(QString::fromUtf8("Ocorreu um erro ao acessar o banco de perguntas!"));
        EndProgram();
        return;
    }
    ImportPackage();
    OpenSoundChannels(silent);
    // The theme is already playing only when PlayLogoFilms fell back to stills and returned false.
    // When every film played it returns true, so themePlaying is false and the theme starts below.
    const bool themePlaying = !silent && !PlayLogoFilms();

    try {
        LogLine("ZFDATA Created/Connected"); // the local game's questions, on the open database
        // Starts the theme only if the fallback did not, and only if the music channel was made.
        if (!themePlaying && MusicChannel) {
            MusicChannel->SetVolume(200);
            MusicChannel->PlayMusic("tema", false);
        }
        LogLine("PLAYING \"tema.ogg\"");
        OpenTcp(Secrets().StartupPassphrase);
        LogLine("TCP Openned");

        LogLine("Main Menu Call");
        // A quit request during the films skips the menu and goes straight to shutdown.
        if (!QuitRequested()) FormMain->ShowModal();
        LogLine("Main Menu Return");

        CloseTcp();
        LogLine("TCP Closed");
        // Both channels must exist: the fade waits on music, and the goodbye sound waits on
        // effects.
        if (MusicChannel && EffectsChannel) {
            MusicChannel->FadeDownWait(50, 10);
            EffectsChannel->PlaySoundWait("tchau");
            MusicChannel->FadeDownWait(0, 50);
        }
        LogLine("Wav and OGG Slide Down");
        CloseSoundChannels();
        LogLine("OGG and WAV Closed");
        LogLine("ZFDATA Released");
        dmMain->CloseAll();
        LogLine("Database All Closed");
    } catch (const std::exception& e) {
        LogLine(std::string("Session error: ") + e.what());
    }
    LogLine("MIDAS.DLL Unregistered");
    LogLine("Close Signal Sent");
    Log.reset();

    // Runs after the log is closed, from the program folder, and only when the parameters call for
    // a hand-off.
    const auto handOff = PackageHandOffCommand(TcpParams, AppPath());
    if (!handOff.empty()) RunProgram(handOff, false, false, AppPath());
    EndProgram();
}

// Closing the window and quitting the event loop lets ClientMain's exec return and delete FormBG.
void TFormBG::EndProgram() {
    close();
    QCoreApplication::quit();
}

// Each step depends on the one before, and the first failure returns false with the engine's error
// left for the caller to log.
bool TFormBG::OpenDatabase() {
    if (!dmMain->OpenConnection()) return false;
    LogLine("Open Connection");
    dmMain->CloseDataSets();
    LogLine("Close DataSets");
    // The connection may report itself open a little after the call returns.
    for (int tries = 0; !dmMain->Connected(); ++tries) {
        // The connection is polled every 50 ms; 200 tries give it about 10 seconds to report
        // itself open.
        if (tries == 200) return false;
        WaitMilliseconds(50);
    }
    if (!dmMain->OpenPackages()) return false;
    LogLine("Open Package");
    // Groups come after packages because OpenGroups reads the package id from cdsPacote's current
    // row.
    if (!dmMain->OpenGroups()) return false;
    LogLine("Open Group");
    if (!dmMain->OpenQuestions()) return false;
    LogLine("Open Questions");
    return true;
}

namespace {

// F2 on any screen turns the spoken questions on or off, says which, and keeps the choice.
class TSpeechSwitch : public QObject {
  public:
    explicit TSpeechSwitch(QObject* owner) : QObject(owner) {}
    // Installed on the whole application, so it sees key presses bound for every widget of every
    // screen.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F2 ||
            !watched->isWidgetType() || static_cast<QKeyEvent*>(event)->isAutoRepeat())
            return false;
        // One key press reaches the filter once for each widget it passes: only the first counts.
        if (static_cast<QWidget*>(watched) != QApplication::focusWidget() &&
            static_cast<QWidget*>(watched) != QApplication::activeWindow())
            return false;
        // The switch takes effect even when the options file cannot be written; that failure is
        // only logged.
        Speaker->On = !Speaker->On;
        std::string error;
        if (!WriteClientOptions(AppFile(kClientOptionsFile), {Speaker->On}, &error))
            LogLine("SPEECH: " + error);
        LogLine(Speaker->On ? "SPEECH: on" : "SPEECH: off");
        Speaker->Say(Speaker->On ? "Leitura das perguntas ligada." : "Leitura das perguntas desligada.", {},
                     true);
        // Returning true consumes the F2 press, so no screen receives it.
        return true;
    }
};

} // namespace

// An exception while opening is only logged; the session goes on with whatever channels were made
// before it.
void TFormBG::OpenSoundChannels(bool silent) {
    try {
        EffectsChannel = new TWaveChannel(this);
        MusicChannel = new TOGGChannel(this);
        MusicChannel->Folder = AppPath() + "bgm/";
        EffectsChannel->Folder = AppPath() + "sfx/";
        LogLine("OGG and WAV Channels Openned");
        Speaker = new TSpeaker(this);
        Speaker->On = ReadClientOptions(AppFile(kClientOptionsFile)).spokenQuestions;
        // Parented to Speaker, so deleting Speaker in CloseSoundChannels also destroys the filter,
        // and Qt removes it from the application.
        qApp->installEventFilter(new TSpeechSwitch(Speaker));
        if (Speaker->On) LogLine("SPEECH: the questions are read");
        // In silent mode the channels still exist but are disabled, and the audio output is never
        // opened.
        MusicChannel->Enabled = !silent;
        EffectsChannel->Enabled = !silent;
        if (!silent) {
            TAudioOutput::Instance().Open();
            LogLine("AUDIO OUTPUT: " + TAudioOutput::Instance().Description());
        }
    } catch (const std::exception&) {
        LogLine("OGG and WAV Channels Open ERROR");
    }
}

// Deleting Speaker also removes the F2 filter; the shared audio output is closed after both
// channels are gone.
void TFormBG::CloseSoundChannels() {
    delete Speaker;
    delete MusicChannel;
    MusicChannel = nullptr;
    delete EffectsChannel;
    EffectsChannel = nullptr;
    TAudioOutput::Instance().Close();
}

// True when every logo film played. Otherwise the theme starts at once and the logos
// are shown as still pictures.
bool TFormBG::PlayLogoFilms() {
    // Each film name is paired with the line logged once that film has played.
    static const std::pair<const char*, const char*> films[] = {
        {"tvnet", "TVNET VIDEO OK!"},
        {"brimlow_software", "BRIMLOW VIDEO OK!"},
        {"mossgate_studios", "MOSSGATE STUDIOS VIDEO OK!"},
        {"abertura", "OPENING VIDEO OK!"}};
    for (const auto& [name, line] : films) {
        // Returning true on a quit request keeps the caller from starting the theme.
        if (QuitRequested()) return true;
        // The first film that fails to play ends the films. The theme starts, and the three logos
        // are shown as stills instead; the opening film has no still.
        if (!FormCine->PlayVideo(name, false, false, false)) {
            LogLine("CODEC VXMG ERROR!");
            if (MusicChannel) {
                MusicChannel->SetVolume(200);
                MusicChannel->PlayMusic("tema", false);
            }
            bool first = true;
            for (const char* picture : {"tvnet", "brimlow_software", "mossgate_studios"}) {
                if (QuitRequested()) break;
                // The 250 ms pause comes between pictures, not before the first one.
                if (!first) WaitMilliseconds(250);
                first = false;
                FormCine->ShowPicture(picture, 3);
            }
            return false;
        }
        LogLine(line);
    }
    return true;
}
