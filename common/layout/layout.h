// Where the controls of each screen sit (form coordinates). The backgrounds leave room at these
// places; the same numbers are listed in media/pictures/README.md for the screens.
#pragma once

#include <QRect>

#include <algorithm>
#include <cmath>

namespace layout {

// Every screen is drawn for 800 x 600. On a larger display the screens are scaled up by the
// largest quarter step that still fits it, keeping their proportions; never down.
inline double FitScale(int displayWidth, int displayHeight) {
    const double fits = std::min(displayWidth / 800.0, displayHeight / 600.0);
    return std::max(1.0, std::floor(fits * 4) / 4);
}

namespace menu {
inline const int left = 209, width = 397, height = 59;
inline const int tops[5] = {214, 290, 366, 442, 518};
} // namespace menu

namespace credits {
inline const QRect area(162, 207, 474, 274);
inline const QRect back(209, 510, 397, 59);
} // namespace credits

namespace cine {
inline const QRect screen(31, 91, 640, 480);
}

namespace game {
inline const QRect valueWrong(296, 28, 150, 40), valueStop(460, 28, 150, 40), valueRight(624, 28, 150, 40);
inline const QRect players(12, 82, 776, 44);
inline QRect Player(int n) {
    return QRect(20 + ((n - 1) % 4) * 190, 86 + ((n - 1) / 4) * 19, 184, 18);
}
inline const QRect unique(20, 90, 760, 28);
inline const QRect gauge(24, 134, 120, 120);
inline const QRect led(58, 178, 52, 32);
inline const QRect deck(156, 132, 632, 124);
inline const QRect students(164, 140, 100, 56), signs(270, 140, 100, 56), cards(376, 140, 100, 56);
inline const QRect skip1(488, 140, 56, 56), skip2(550, 140, 56, 56), skip3(612, 140, 56, 56);
inline const QRect stop(676, 140, 104, 56);
inline const QRect yes(326, 208, 140, 40), no(480, 208, 140, 40);
// Where a player out of an online match is told that he watches (the confirmation's place).
inline const QRect watching(164, 204, 616, 44);
inline const QRect question(24, 264, 752, 104);
inline QRect Answer(int n) {
    return QRect(24 + ((n - 1) % 2) * 380, 378 + ((n - 1) / 2) * 56, 372, 48);
}
inline QRect AnswerDisc(int n) {
    return QRect(Answer(n).left() + 2, Answer(n).top() + 2, 44, 44);
}
inline QRect AnswerText(int n) {
    return QRect(Answer(n).left() + 54, Answer(n).top(), 312, 48);
}
// The question's and the answers' texts: bold Liberation Sans of these pixel sizes, wrapped
// into their boxes. The bank's checker measures every text with the same font.
inline const QRect questionText(40, 270, 720, 92);
constexpr int kQuestionPixels = 20, kAnswerPixels = 17;
inline const QRect chatMemo(24, 494, 644, 70), chatEdit(24, 570, 644, 24), chatSend(676, 568, 104, 28);
} // namespace game

namespace popup {
inline const QRect title(44, 12, 312, 34), timer(350, 14, 30, 30);
inline const QRect content(16, 54, 368, 172);
inline const QRect text(30, 62, 340, 156);
inline QRect Line(int n) {
    return QRect(60, 66 + (n - 1) * 36, 280, 28);
}
inline QRect Card(int n) {
    return QRect(46 + (n - 1) * 82, (n == 1 || n == 4) ? 84 : 70, 71, 96);
}
inline const QRect yes(56, 240, 116, 32), no(228, 240, 116, 32), ok(142, 240, 116, 32);
} // namespace popup

namespace packages {
inline const QRect title(0, 6, 800, 46);
inline const QRect names(12, 56, 600, 182);
inline QRect Mark(int n) {
    return QRect(n <= 4 ? 24 : 316, 84 + ((n - 1) % 4) * 38 + 1, 24, 24);
}
inline QRect Name(int n) {
    return QRect(n <= 4 ? 56 : 348, 84 + ((n - 1) % 4) * 38, 220, 26);
}
inline QRect Clear(int n) {
    return QRect(n <= 4 ? 282 : 574, 84 + ((n - 1) % 4) * 38 + 2, 22, 22);
}
inline const QRect countPanel(624, 56, 164, 182), count(680, 84, 52, 84);
inline const QRect packs(20, 272, 230, 190), groups(262, 272, 230, 190), chosen(568, 272, 212, 190);
inline const QRect add(506, 290, 48, 30), addAll(506, 328, 48, 30), remove(506, 384, 48, 30),
    removeAll(506, 422, 48, 30);
inline const QRect scroller(20, 476, 760, 20), hint(20, 498, 760, 42);
inline const QRect back(20, 546, 180, 48), start(600, 546, 180, 48);
} // namespace packages

namespace prize {
inline const QRect banner(100, 34, 600, 84);
inline const QRect value(200, 150, 400, 300);
} // namespace prize

namespace records {
inline const QRect header(152, 154, 496, 26);
inline const QRect grid(152, 184, 496, 230);
inline const int columns[4] = {67, 69, 180, 180};
inline const QRect back(209, 510, 397, 59);
} // namespace records

namespace login {
inline const QRect news(16, 44, 368, 72);
inline const QRect account(104, 126, 168, 24), password(104, 156, 168, 24);
inline const QRect remember(104, 188, 17, 17);
inline const QRect connect(16, 218, 116, 32), newAccount(142, 218, 116, 32), back(268, 218, 116, 32);
inline const QRect status(16, 262, 368, 24);
} // namespace login

namespace registration {
inline QRect Field(int row, int width) {
    return QRect(300, 108 + row * 38, width, 26);
}
inline const int widths[9] = {200, 200, 200, 200, 200, 120, 380, 300, 300};
inline const QRect status(100, 462, 600, 28);
inline const QRect back(210, 520, 180, 48), submit(410, 520, 180, 48);
} // namespace registration

namespace servers {
inline const QRect header(152, 150, 496, 26);
inline const QRect grid(152, 180, 496, 230);
inline const int columns[3] = {76, 324, 77};
inline const QRect selected(152, 440, 496, 28), busy(624, 446, 16, 16);
inline const QRect back(152, 500, 180, 48), connect(468, 500, 180, 48);
} // namespace servers

namespace rooms {
inline const QRect nick(40, 94, 340, 24), ranking(420, 94, 340, 24);
inline const QRect header(152, 142, 494, 26);
inline const QRect grid(152, 172, 494, 230);
inline const int columns[4] = {77, 318, 25, 55};
inline const QRect selected(152, 432, 494, 28);
inline const QRect refresh(24, 490, 180, 48), create(214, 490, 180, 48), join(404, 490, 180, 48),
    back(596, 490, 180, 48);
} // namespace rooms

namespace lobby {
inline const QRect room(90, 18, 500, 36), count(730, 14, 40, 44);
inline const QRect players(12, 68, 776, 64);
inline QRect Slot(int n) {
    return QRect(16 + ((n - 1) / 2) * 193, 74 + ((n - 1) % 2) * 28, 188, 26);
}
inline QRect Owner(int n) {
    return QRect(Slot(n).left() + 3, Slot(n).top() + 3, 20, 20);
}
inline QRect Ready(int n) {
    return QRect(Slot(n).left() + 25, Slot(n).top() + 3, 20, 20);
}
inline QRect Name(int n) {
    return QRect(Slot(n).left() + 48, Slot(n).top(), 138, 26);
}
inline const QRect serverPacks(12, 162, 352, 150), chosenPacks(432, 162, 356, 150);
inline const QRect add(374, 196, 48, 30), remove(374, 250, 48, 30);
inline const QRect chat(12, 338, 776, 166), chatEdit(12, 512, 664, 26), send(684, 511, 104, 28);
inline const QRect ready(24, 548, 180, 48), start(214, 548, 180, 48), kick(404, 548, 180, 48),
    back(596, 548, 180, 48);
} // namespace lobby

namespace createroom {
inline const QRect name(20, 70, 360, 26), password(20, 124, 200, 26);
inline const QRect less(236, 124, 28, 28), count(270, 114, 36, 46), more(312, 124, 28, 28);
inline const QRect status(20, 180, 360, 24);
inline const QRect create(56, 224, 116, 32), back(228, 224, 116, 32);
} // namespace createroom

namespace password {
inline const QRect field(80, 150, 240, 28);
inline const QRect ok(56, 224, 116, 32), cancel(228, 224, 116, 32);
} // namespace password

namespace updater {
inline const QRect link(16, 107, 209, 12), status(18, 146, 143, 17), online(248, 133, 78, 14),
    detail(18, 176, 303, 18), stop(96, 216, 145, 22), overall(28, 256, 141, 16), file(169, 256, 141, 16);
inline const QRect question(24, 128, 289, 25), note(24, 160, 289, 49), yes(16, 224, 139, 21),
    no(184, 224, 139, 21), ticker(29, 256, 279, 16);
} // namespace updater

} // namespace layout
