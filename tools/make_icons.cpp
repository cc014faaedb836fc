// Writes the application icon as PNG files, one per size: <dir>/<size>.png.

#include "app/pictures.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Set before QGuiApplication is built, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Exit code 2 means bad usage, 1 a failed write.
    if (argc < 3) {
        std::fprintf(stderr, "usage: velundra_icons DIR SIZE...\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    dir.mkpath(QStringLiteral("."));
    for (int i = 2; i < argc; ++i) {
        // A non-numeric size reads as 0.
        const int size = QByteArray(argv[i]).toInt();
        if (!AppPicture(size).save(dir.filePath(QStringLiteral("%1.png").arg(size)))) {
            std::fprintf(stderr, "cannot write icon of size %d\n", size);
            return 1;
        }
    }
    return 0;
}
