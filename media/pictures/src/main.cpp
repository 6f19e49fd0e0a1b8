// media-pictures: draws every picture of the program folder and the game's icon for the desktop,
// and lays a folder of pictures on one contact sheet for review.
//
//   media-pictures --out FOLDER [--check-manifest FILE]
//   media-pictures --icons FOLDER
//   media-pictures --manifest
//   media-pictures --contact-sheet OUT.png FOLDER [NAME-PART]
#include "catalogue.h"
#include "paint.h"

#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QSet>
#include <QTextStream>
#include <cstdio>

// Draws pictures and checks their list from the command line. main forces Qt's offscreen platform,
// checks that the four font faces resolve, then dispatches on the exact argument count. --manifest
// prints one line per catalogue picture. --out may first compare a stored manifest, then draws
// each picture, checks its size, writes PNG or JPEG and deletes stray files. --contact-sheet tiles
// a folder's images into one grid PNG. FullCatalogue gathers the pictures in a fixed order from
// the four adders, and both the manifest and the generator call it, so they see the same list.
Catalogue FullCatalogue() {
    Catalogue c;
    AddScreens(c);
    AddButtons(c);
    AddValues(c);
    AddEmblems(c);
    return c;
}

namespace {

// Returns 1 so a caller can write `return Fail(...)` and pass the exit status up unchanged.
int Fail(const QString& text) {
    std::fprintf(stderr, "media-pictures: %s\n", qPrintable(text));
    return 1;
}

// Writes one line per picture, in catalogue order, as its `asked` field and then its size; a 640 x
// 480 picture ends its line with "640x480". Any added, removed, reordered or resized picture
// changes the text.
QString ManifestText(const Catalogue& c) {
    QString text;
    for (const Picture& p : c)
        text += QStringLiteral("%1 %2x%3\n").arg(p.asked).arg(p.size.width()).arg(p.size.height());
    return text;
}

// Without the right faces Qt would quietly substitute others and the lettering would change.
bool FontsPresent() {
    bool ok = true;
    // Checks all four faces instead of stopping at the first, so one run reports every missing
    // face. QFontInfo gives the family Qt actually resolved, and a different name means it
    // substituted another face.
    for (const QString& family : {kSans, kNarrow, kSerif, kDejaVu}) {
        const QFontInfo info(Font(family, 12));
        if (info.family() != family) {
            std::fprintf(
                stderr,
                "media-pictures: font \"%s\" is missing (Debian: fonts-liberation, fonts-dejavu-core)\n",
                qPrintable(family));
            ok = false;
        }
    }
    return ok;
}

// Stops at the first duplicate name, wrong size or failed write, and files written before that
// stay on disk. The cleanup of stray files runs only after every picture has been written.
int Generate(const QString& folder) {
    const Catalogue catalogue = FullCatalogue();
    if (!QDir().mkpath(folder)) return Fail("cannot create " + folder);
    QSet<QString> names;
    for (const Picture& p : catalogue) {
        // The check comes before drawing, so a second picture with the same name never overwrites
        // the first.
        if (names.contains(p.file)) return Fail("two pictures named " + p.file);
        names.insert(p.file);
        const QImage image = p.draw();
        if (image.size() != p.size)
            return Fail(QStringLiteral("%1 drawn at %2x%3, expected %4x%5")
                            .arg(p.file)
                            .arg(image.width())
                            .arg(image.height())
                            .arg(p.size.width())
                            .arg(p.size.height()));
        const QString path = folder + '/' + p.file;
        // Only a name ending in lowercase ".jpg" becomes a JPEG; every other name is saved as PNG.
        const bool jpeg = p.file.endsWith(QStringLiteral(".jpg"));
        // JPEG has no alpha, so the image is flattened to RGB32 first; 90 is the JPEG quality.
        if (!(jpeg ? image.convertToFormat(QImage::Format_RGB32).save(path, "JPG", 90)
                   : image.save(path, "PNG")))
            return Fail("cannot write " + path);
    }
    // Pictures that left the catalogue must not be installed with the rest.
    const QDir dir(folder);
    // Removes only files matching these two patterns whose names are not in the catalogue; other
    // files in the folder are left alone.
    for (const QString& name : dir.entryList({"*.png", "*.jpg"}, QDir::Files))
        if (!names.contains(name)) QFile::remove(dir.filePath(name));
    std::printf("media-pictures: %d pictures in %s\n", int(catalogue.size()), qPrintable(folder));
    return 0;
}

int CheckManifest(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return Fail("cannot read " + file);
    const QString stored = QString::fromUtf8(f.readAll());
    // The match must be exact, character for character, including every newline. On a mismatch
    // main returns before Generate, so nothing is drawn.
    if (stored != ManifestText(FullCatalogue()))
        return Fail(file + " is out of date; write it again with: media-pictures --manifest > " + file);
    return 0;
}

int ContactSheet(const QString& out, const QString& folder, const QString& part) {
    const QDir dir(folder);
    QStringList files;
    // Sorted by name without regard to case. An empty NAME-PART keeps every image; otherwise the
    // name must contain it, in any case.
    for (const QString& name :
         dir.entryList({"*.png", "*.jpg", "*.PNG", "*.JPG"}, QDir::Files, QDir::Name | QDir::IgnoreCase))
        if (part.isEmpty() || name.contains(part, Qt::CaseInsensitive)) files << name;
    if (files.isEmpty()) return Fail("no pictures in " + folder);
    // Example: 13 files give 8 columns and (13 + 7) / 8 = 2 rows, so the sheet is 1620 x 450.
    // Three files give 3 columns and 1 row, so 620 x 260. A 60-pixel band on top holds the
    // heading.
    const int cellW = 200, thumbH = 150, cellH = thumbH + 40, columns = std::min<int>(8, files.size());
    const int rows = (int(files.size()) + columns - 1) / columns;
    QImage sheet(columns * cellW + 20, rows * cellH + 70, QImage::Format_RGB32);
    sheet.fill(QColor(26, 28, 36));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setFont(Font(kSans, 22));
    p.setPen(pal::goldLight);
    p.drawText(QRect(14, 10, sheet.width() - 28, 40), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("ZANFAR 2006 — %1 — %2 imagens")
                   .arg(QFileInfo(folder).absoluteFilePath())
                   .arg(files.size()));
    for (int i = 0; i < files.size(); ++i) {
        const QImage image(dir.filePath(files[i]));
        // The cell is worked out before the null check, so an unreadable file leaves a blank slot
        // and the later images keep their places.
        const QRect cell(10 + (i % columns) * cellW, 60 + (i / columns) * cellH, cellW, cellH);
        if (image.isNull()) continue;
        // Never enlarges and fits within 184 x 142. Example: 640 x 480 gives min(1, 0.2875,
        // 0.2958) = 0.2875, so 184 x 138.
        double scale = std::min({1.0, (cellW - 16.0) / image.width(), double(thumbH - 8) / image.height()});
        // Overrides the fit: a 64 x 64 icon becomes 128 x 128, which still fits the 184 x 142 box.
        if (image.width() <= 64 && image.height() <= 64) scale = 2; // marks and icons, enlarged to be seen
        const QSize size(qRound(image.width() * scale), qRound(image.height() * scale));
        // Centred across the cell, and down the thumbnail area that runs from 4 to 146 pixels
        // below the cell's top.
        const QRect place(cell.left() + (cellW - size.width()) / 2,
                          cell.top() + 4 + (thumbH - 8 - size.height()) / 2, size.width(), size.height());
        // Checks behind, so transparency shows.
        for (int y = place.top(); y < place.bottom(); y += 8)
            for (int x = place.left(); x < place.right(); x += 8)
                p.fillRect(QRect(x, y, 8, 8).intersected(place),
                           ((x - place.left()) / 8 + (y - place.top()) / 8) % 2 ? QColor(90, 90, 96)
                                                                                : QColor(120, 120, 128));
        p.drawImage(place, image);
        p.setPen(QColor(255, 255, 255, 40));
        p.drawRect(place.adjusted(-1, -1, 0, 0));
        p.setFont(Font(kSans, 11, false));
        p.setPen(QColor(230, 230, 236));
        // The file name goes under the thumbnail, and under it the image's own pixel size, not the
        // scaled size.
        p.drawText(QRect(cell.left() + 2, cell.top() + thumbH, cellW - 4, 18), Qt::AlignCenter, files[i]);
        p.setPen(QColor(150, 150, 160));
        p.drawText(QRect(cell.left() + 2, cell.top() + thumbH + 17, cellW - 4, 16), Qt::AlignCenter,
                   QStringLiteral("%1 x %2").arg(image.width()).arg(image.height()));
    }
    // Ends the painter before saving, so the sheet is not saved while a painter is still open on
    // it.
    p.end();
    if (!sheet.save(out, "PNG")) return Fail("cannot write " + out);
    std::printf("media-pictures: %d pictures on %s\n", int(files.size()), qPrintable(out));
    return 0;
}

// Returns 2, which tells bad arguments apart from the failures that return 1.
int Usage() {
    std::fprintf(stderr, "usage: media-pictures --out FOLDER [--check-manifest FILE]\n"
                         "       media-pictures --icons FOLDER\n"
                         "       media-pictures --manifest\n"
                         "       media-pictures --contact-sheet OUT.png FOLDER [NAME-PART]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Drawing needs fonts but no display, nor a desktop session (whose absence Qt would report).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        // Hides debug messages and the warnings that start with "QStandardPaths:", and prints
        // everything else to stderr.
        if (type == QtDebugMsg || text.startsWith(QLatin1String("QStandardPaths:"))) return;
        std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return Usage();
    // Runs before any command, even --manifest, because the catalogue's lettering depends on these
    // faces.
    if (!FontsPresent()) return 1;

    if (args[0] == "--manifest" && args.size() == 1) {
        QTextStream(stdout) << ManifestText(FullCatalogue());
        return 0;
    }
    if (args[0] == "--icons" && args.size() == 2) return WriteIcons(args[1]);
    if (args[0] == "--contact-sheet" && (args.size() == 3 || args.size() == 4))
        return ContactSheet(args[1], args[2], args.value(3));
    // --check-manifest is accepted only as the third argument after --out FOLDER; any other count
    // or order falls through to Usage.
    if (args[0] == "--out" && (args.size() == 2 || (args.size() == 4 && args[2] == "--check-manifest"))) {
        if (args.size() == 4 && CheckManifest(args[3]) != 0) return 1;
        return Generate(args[1]);
    }
    return Usage();
}
