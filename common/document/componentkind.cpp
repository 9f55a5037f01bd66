/*
 * Maps component kinds to their kind words, builds names as kind word plus decimal number, and
 * parses such names back.
 */
#include "componentkind.h"

namespace velunar::document {

QString kindWord(ComponentKind kind)
{
    switch (kind) {
    case ComponentKind::TextBox:
        return QStringLiteral("文本框");
    case ComponentKind::PictureBox:
        return QStringLiteral("图片框");
    case ComponentKind::VideoBox:
        return QStringLiteral("视频框");
    case ComponentKind::MusicBox:
        return QStringLiteral("音乐框");
    case ComponentKind::AnimationBox:
        return QStringLiteral("动画框");
    }
    // Reached only for a value outside the enumerators, which gets an empty word.
    return QString();
}

std::optional<ComponentName> parseComponentName(const QString &name)
{
    for (const ComponentKind kind : allComponentKinds) {
        const QString word = kindWord(kind);
        if (!name.startsWith(word))
            continue;
        const QStringView digits = QStringView(name).sliced(word.size());
        // At most nine digits keep number within int, since 999999999 is below 2^31 − 1. A bare
        // word such as "文本框" gives nullopt.
        if (digits.isEmpty() || digits.size() > 9)
            return std::nullopt;
        int number = 0;
        for (const QChar c : digits) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
            // Leading zeros are accepted: "文本框007" parses to 7, which componentName writes back as
            // "文本框7".
            number = number * 10 + (c.unicode() - u'0');
        }
        return ComponentName{kind, number};
    }
    return std::nullopt;
}

QString componentName(ComponentKind kind, int number)
{
    return kindWord(kind) + QString::number(number);
}

} // namespace velunar::document
