/*
 * Installs Qt's Chinese translations. It first tries the locale-based "qt" file set and falls back
 * to qtbase_zh_CN alone.
 */
#include "shell/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace velunar::editor {

bool installQtChineseTranslations(QObject *parent)
{
    auto *translator = new QTranslator(parent);
    // "qt_zh_CN" loads qtbase_zh_CN and the other modules' files it names.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Both lookups search Qt's installed translations folder.
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"),
                          QStringLiteral("_"), folder) &&
        !translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        // A translator that loaded nothing is deleted rather than left under parent.
        delete translator;
        return false;
    }
    // The result of installing is returned as it is.
    return QCoreApplication::installTranslator(translator);
}

} // namespace velunar::editor
