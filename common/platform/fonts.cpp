#include "fonts.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

namespace velunar::platform {

namespace {

struct FaceGroup {
    QStringList windowsFaces;
    QStringList freeFaces;
};

const QList<FaceGroup> &faceGroups()
{
    static const QList<FaceGroup> groups{
        // Song/Ming and FangSong faces: a serif Ming face.
        {{QStringLiteral("宋体"), QStringLiteral("新宋体"), QStringLiteral("SimSun"),
          QStringLiteral("NSimSun"), QStringLiteral("仿宋"), QStringLiteral("仿宋_GB2312"),
          QStringLiteral("FangSong"), QStringLiteral("FangSong_GB2312"), QStringLiteral("华文宋体"),
          QStringLiteral("STSong"), QStringLiteral("华文仿宋"), QStringLiteral("STFangsong"),
          QStringLiteral("华文中宋"), QStringLiteral("STZhongsong")},
         {QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC"),
          QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei"),
          QStringLiteral("WenQuanYi Micro Hei")}},
        // Hei and YaHei faces: a sans face.
        {{QStringLiteral("黑体"), QStringLiteral("SimHei"), QStringLiteral("微软雅黑"),
          QStringLiteral("Microsoft YaHei"), QStringLiteral("微软雅黑 UI"),
          QStringLiteral("Microsoft YaHei UI"), QStringLiteral("华文细黑"),
          QStringLiteral("STXihei"), QStringLiteral("华文黑体"), QStringLiteral("STHeiti"),
          QStringLiteral("等线"), QStringLiteral("DengXian"), QStringLiteral("幼圆"),
          QStringLiteral("YouYuan")},
         {QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
          QStringLiteral("AR PL UMing CN"), QStringLiteral("WenQuanYi Micro Hei")}},
        // Kai and brush faces: a Kai face.
        {{QStringLiteral("楷体"), QStringLiteral("楷体_GB2312"), QStringLiteral("KaiTi"),
          QStringLiteral("KaiTi_GB2312"), QStringLiteral("华文楷体"), QStringLiteral("STKaiti"),
          QStringLiteral("隶书"), QStringLiteral("LiSu"), QStringLiteral("华文行楷"),
          QStringLiteral("STXingkai"), QStringLiteral("华文新魏"), QStringLiteral("STXinwei")},
         {QStringLiteral("AR PL UKai CN"), QStringLiteral("AR PL UMing CN"),
          QStringLiteral("Noto Serif CJK SC"), QStringLiteral("WenQuanYi Micro Hei")}},
    };
    // Every group ends with the face the courseware player carries in its runtime, so Chinese
    // text shows on a system with no CJK font of its own.
    return groups;
}

} // namespace

QStringList fontSubstitutesFor(const QString &windowsFace)
{
    for (const FaceGroup &group : faceGroups()) {
        if (group.windowsFaces.contains(windowsFace, Qt::CaseInsensitive))
            return group.freeFaces;
    }
    return {};
}

QStringList addFontsOfFolder(const QString &folder)
{
    QStringList families;
    if (folder.isEmpty())
        return families;
    const QDir dir(folder);
    const QStringList files =
        dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.ttc"), QStringLiteral("*.otf")},
                      QDir::Files, QDir::Name);
    for (const QString &file : files) {
        const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
        if (id >= 0)
            families += QFontDatabase::applicationFontFamilies(id);
    }
    return families;
}

void installFontSubstitutions()
{
    // The font database needs a GUI application; without one every candidate is kept.
    const bool canCheck = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    const QStringList installed = canCheck ? QFontDatabase::families() : QStringList();
    for (const FaceGroup &group : faceGroups()) {
        QStringList faces;
        for (const QString &face : group.freeFaces) {
            if (!canCheck || installed.contains(face, Qt::CaseInsensitive))
                faces += face;
        }
        if (faces.isEmpty())
            continue;
        for (const QString &windowsFace : group.windowsFaces) {
            // A real Windows face installed on this system is better than any stand-in.
            if (canCheck && installed.contains(windowsFace, Qt::CaseInsensitive))
                continue;
            QFont::insertSubstitutions(windowsFace, faces);
        }
    }
}

} // namespace velunar::platform
