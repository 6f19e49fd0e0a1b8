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
void FitScreensToTheDisplay(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) return; // the player's, or the desktop's
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    if (ReadClientOptions((folder / kClientOptionsFile).string()).ownScreenSize) return;
    double scale = 1;
    {
        QGuiApplication measure(argc, argv);
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            scale = layout::FitScale(screen->size().width(), screen->size().height());
    }
    if (scale > 1) qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
}

} // namespace

int main(int argc, char** argv) {
    BlockTerminationSignals();
    FitScreensToTheDisplay(argc, argv);
    QApplication app(argc, argv);
    SetAppPath(QCoreApplication::applicationDirPath().toStdString());
    Randomize();
    return ClientMain(app);
}
