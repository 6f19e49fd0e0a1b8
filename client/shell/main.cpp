#include "platform.h"
#include "program.h"
#include "random.h"

#include <QApplication>

int main(int argc, char** argv) {
    BlockTerminationSignals();
    QApplication app(argc, argv);
    SetAppPath(QCoreApplication::applicationDirPath().toStdString());
    Randomize();
    return ClientMain(app);
}
