// quibo.exe: the program the player starts. It asks whether to play online, brings the
// installation up to date from the mirrors, and starts the game client.
#include "form.h"
#include "forms.h"
#include "instance.h"
#include "platform.h"
#include "settings.h"

#include <QApplication>

#include <chrono>
#include <filesystem>
#include <thread>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("QUIBO"));
    SetAppPath(QCoreApplication::applicationDirPath().toStdString() + "/");
    WatchWindowTitles();
    std::string settingsError;
    if (!LoadSecrets(AppFile(kSecretsFileName), &settingsError)) {
        std::fprintf(stderr, "SETTINGS: %s\n", settingsError.c_str());
        ShowErrorBox(QString::fromUtf8("As configurações não puderam ser lidas:\n") +
                     QString::fromStdString(settingsError));
        return 1;
    }
    FormMain = new TFormMain(QCoreApplication::arguments());
    if (FormMain->Refused()) return 0;
    FormNews = new TFormNews();
    FormSingleMulti = new TFormSingleMulti();
    FormMain->show();
    const int result = app.exec();
    delete FormSingleMulti;
    delete FormNews;
    delete FormMain;
    // The download folder goes when it is empty; a question package or a new updater
    // waiting there is still needed by the programs that start after this one.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    std::error_code ignored;
    if (std::filesystem::is_empty(AppFile("updates"), ignored) && !ignored)
        std::filesystem::remove(AppFile("updates"), ignored);
    WithdrawWindowTitles();
    return result;
}
