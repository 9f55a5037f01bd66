// Writes the carried pictures into the folder given as the only argument:
// background01.jpg … background12.jpg, logo.png and logo.ico; and the icon at the sizes the
// desktop's icon theme takes (icon16.png … icon256.png), which the package installs.

#include "backgrounds.h"
#include "icon.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: velunar_assetgen OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path()))
        return 1;
    for (int n = 1; n <= 12; ++n) {
        const QString name =
            out.filePath(QStringLiteral("background%1.jpg").arg(n, 2, 10, QLatin1Char('0')));
        if (!drawBackground(n).save(name, "JPG", 90)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            return 1;
        }
    }
    if (!drawIcon(256).save(out.filePath(QStringLiteral("logo.png")), "PNG"))
        return 1;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        if (!drawIcon(size).save(out.filePath(QStringLiteral("icon%1.png").arg(size)), "PNG"))
            return 1;
    }
    QFile ico(out.filePath(QStringLiteral("logo.ico")));
    const QByteArray bytes = iconFile();
    if (!ico.open(QIODevice::WriteOnly) || ico.write(bytes) != bytes.size())
        return 1;
    return 0;
}
