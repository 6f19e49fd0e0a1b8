#include "textfit.h"

#include "codepage.h"
#include "layout.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

namespace {

QFont ScreenFont(int pixels) {
    QFont font("Liberation Sans");
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

// Wrapped at word boundaries into the box's width, as the screen's labels wrap it: the text
// fits when its lines stand within the box, no word wider than the box.
bool Fits(const QFont& font, const QRect& box, const std::string& text) {
    const QFontMetrics metrics(font);
    const QRect needed = metrics.boundingRect(QRect(0, 0, box.width(), 100000), Qt::TextWordWrap,
                                              QString::fromStdString(Cp1252ToUtf8(text)));
    return needed.width() <= box.width() && needed.height() <= box.height();
}

} // namespace

TTextFits ScreenTextFits() {
    if (!QGuiApplication::instance()) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // Only fonts are wanted of it: its remarks on the desktop around it are not.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::fprintf(stderr, "%s\n", qPrintable(message));
        });
        static int argc = 1;
        static char name[] = "quibo-pack";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv); // lives as long as the program
    }
    const QFont question = ScreenFont(layout::game::kQuestionPixels);
    const QFont answer = ScreenFont(layout::game::kAnswerPixels);
    return [question, answer](TTextBox box, const std::string& text) {
        return box == TTextBox::Question ? Fits(question, layout::game::questionText, text)
                                         : Fits(answer, layout::game::AnswerText(1), text);
    };
}
