// Build step: renders each toolbar picture from its SVG into PNG files at 1x and 2x
// (name.png, name@2x.png), so that the program shows them without loading an SVG
// renderer at start.
//     render_icons <output folder> <size in pixels> <picture.svg>...
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <cstdio>

namespace {

bool Render(const QString& svg, const QDir& output, int size, const QString& suffix)
{
    QImageReader reader(svg, "svg");
    reader.setScaledSize(QSize(size, size));
    const QImage picture = reader.read();
    const QString png = output.filePath(QFileInfo(svg).completeBaseName() + suffix + QStringLiteral(".png"));
    if (picture.isNull() || !picture.save(png, "PNG")) {
        std::fprintf(stderr, "render_icons: %s: %s\n", qPrintable(svg),
                     picture.isNull() ? qPrintable(reader.errorString()) : "the PNG file could not be written");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool sized = false;
    const int size = args.size() > 2 ? args.at(2).toInt(&sized) : 0;
    if (args.size() < 4 || !sized || size <= 0) {
        std::fprintf(stderr, "usage: render_icons <output folder> <size in pixels> <picture.svg>...\n");
        return 2;
    }
    const QDir output(args.at(1));
    if (!output.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "render_icons: cannot make %s\n", qPrintable(args.at(1)));
        return 1;
    }
    for (int i = 3; i < args.size(); ++i)
        if (!Render(args.at(i), output, size, QString()) || !Render(args.at(i), output, 2 * size, QStringLiteral("@2x")))
            return 1;
    return 0;
}
