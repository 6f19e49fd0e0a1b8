#include "layout.h"
#include "options.h"
#include "platform.h"
#include "program.h"
#include "random.h"

#include <QApplication>
#include <QScreen>

#include <filesystem>

namespace {

// The screens are scaled up to fit a larger display unless the player keeps them at their own
// size. Qt takes the factor only before the application starts: a first one only measures.
// True when the factor set is ours.
bool FitScreensToTheDisplay(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) return false; // the player's, or the desktop's
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    if (ReadClientOptions((folder / kClientOptionsFile).string()).ownScreenSize) return false;
    double scale = 1;
    {
        QGuiApplication measure(argc, argv);
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            scale = layout::FitScale(screen->size().width(), screen->size().height());
    }
    return SetScreenScale(scale);
}

} // namespace

int main(int argc, char** argv) {
    BlockTerminationSignals();
    const bool ownScale = FitScreensToTheDisplay(argc, argv);
    QApplication app(argc, argv);
    ForgetScreenScale(ownScale);
    SetAppPath(QCoreApplication::applicationDirPath().toStdString());
    Randomize();
    return ClientMain(app);
}
