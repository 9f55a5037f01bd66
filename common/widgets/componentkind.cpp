#include "widgets/componentkind.h"

#include <QObject>
#include <QVariant>

#include <array>

namespace velunar::widgets {

namespace {

const char *const tagProperty = "tag";

constexpr std::array<ComponentKind, 5> allKinds{ComponentKind::TextBox, ComponentKind::PictureBox,
                                                ComponentKind::VideoBox, ComponentKind::MusicBox,
                                                ComponentKind::AnimationBox};

} // namespace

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
    return QString();
}

int chooserTagOffset(ComponentKind kind)
{
    switch (kind) {
    case ComponentKind::TextBox:
        return textEditorTagOffset;
    case ComponentKind::PictureBox:
        return pictureBoxTagOffset;
    case ComponentKind::VideoBox:
        return videoBoardTagOffset;
    case ComponentKind::MusicBox:
        return musicButtonTagOffset;
    case ComponentKind::AnimationBox:
        return animationFrameTagOffset;
    }
    return 0;
}

std::optional<ComponentName> parseComponentName(const QString &name)
{
    for (const ComponentKind kind : allKinds) {
        const QString word = kindWord(kind);
        if (!name.startsWith(word))
            continue;
        const QStringView digits = QStringView(name).sliced(word.size());
        if (digits.isEmpty() || digits.size() > 9)
            return std::nullopt;
        int number = 0;
        for (const QChar c : digits) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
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

void setTag(QObject *control, int tag)
{
    control->setProperty(tagProperty, QString::number(tag));
}

QString tagText(const QObject *control)
{
    return control ? control->property(tagProperty).toString() : QString();
}

int tagOf(const QObject *control)
{
    return tagText(control).toInt();
}

} // namespace velunar::widgets
