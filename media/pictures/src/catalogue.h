// Every picture of the program folder: its file, the name the programs ask for, its size and
// the code that draws it.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <vector>

struct Picture {
    QString file;  // written as "images/" + file; lower case on disk
    QString asked; // how the programs spell it, relative to the program folder
    QSize size;
    std::function<QImage()> draw;
};

using Catalogue = std::vector<Picture>;

// A picture of the "images" folder.
inline void Add(Catalogue& c, const QString& file, QSize size, std::function<QImage()> draw) {
    c.push_back({file, "images/" + file, size, std::move(draw)});
}

void AddScreens(Catalogue& c); // form backgrounds of the client and the updater
void AddButtons(Catalogue& c); // picture buttons, four states each
void AddValues(Catalogue& c);  // value and announcement pictures, cards
void AddEmblems(Catalogue& c); // studio logos, marks, icons and the small pieces of the screens

Catalogue FullCatalogue();

// The desktop's icon of the game, outside the program folder: the application id names the
// file, drawn at each size into <folder>/hicolor/<N>x<N>/apps/.
inline const QString kAppId = QStringLiteral("br.com.quibo.Zanfar2006");
inline constexpr int kIconSizes[] = {48, 64, 128, 256};
QImage AppIcon(int size);
int WriteIcons(const QString& folder); // 0, or 1 after saying what could not be written
