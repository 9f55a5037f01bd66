/*
 * Keeps the six hidden template controls of a page surface and makes new controls from them. The
 * constructor creates the templates, whose creation order sets their stacking; handlers register
 * bindings per template with addBinding. Each clone call builds a control of the template's class
 * on the surface and copies the template's current look. finishClone then hides the clone, stacks
 * it directly beneath its template and runs that template's bindings. A later change to a
 * template's look or bindings reaches only clones made afterwards.
 */
#include "widgets/componenttemplates.h"

#include "widgets/componentpictures.h"
#include "widgets/flashframe.h"
#include "widgets/picturebox.h"
#include "widgets/picturebutton.h"
#include "widgets/texteditor.h"
#include "widgets/transparentlabel.h"
#include "widgets/videoboard.h"

#include <QPixmap>

namespace velunar::widgets {

namespace {

// The part of a control's look every kind shares.
void copyCommonLook(const QWidget &from, QWidget &to)
{
    // Only look settings every kind shares; text, pictures, geometry and visibility are not
    // copied, and each clone method adds its kind's own settings.
    to.setFont(from.font());
    to.setPalette(from.palette());
    to.setAutoFillBackground(from.autoFillBackground());
    to.setCursor(from.cursor());
    to.setFocusPolicy(from.focusPolicy());
    to.setContextMenuPolicy(from.contextMenuPolicy());
    to.setToolTip(from.toolTip());
    to.setStyleSheet(from.styleSheet());
}

} // namespace

ComponentTemplates::ComponentTemplates(QWidget *surface) : QObject(surface), m_surface(surface)
{
    // Created bottom to top: each new child lies over the ones made before.
    auto *video = new VideoBoard(surface);
    video->setObjectName(QStringLiteral("模板视频框"));
    video->setBorderStyle(0);
    video->setBackgroundColor(Qt::black);

    auto *picture = new PictureBox(surface);
    picture->setObjectName(QStringLiteral("模板图片框"));
    picture->setBorderStyle(0);
    picture->setBackgroundColor(Qt::white);
    picture->setDisplayMode(PictureBox::Scaled);
    picture->setAnimated(false);

    auto *animation = new FlashFrame(surface);
    animation->setObjectName(QStringLiteral("模板动画框"));

    auto *music = new PictureButton(surface);
    music->setObjectName(QStringLiteral("模板音乐框"));
    music->setPictures(QPixmap::fromImage(musicButtonPicture()));
    music->setCursor(Qt::PointingHandCursor);

    auto *label = new TransparentLabel(QString(), surface);
    label->setObjectName(QStringLiteral("模板透明标签"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The same font as the editor's below.
    label->setFont(QFont(QStringLiteral("宋体"), 18));

    auto *editor = new TextEditor(surface);
    editor->setObjectName(QStringLiteral("模板编辑框"));
    editor->setFont(QFont(QStringLiteral("宋体"), 18));

    // Stored by enum value, not by creation order: index() is the enum's integer, so TextEditor
    // comes first in the array although its template lies on top.
    m_templates[index(Template::TextEditor)] = editor;
    m_templates[index(Template::TextLabel)] = label;
    m_templates[index(Template::PictureBox)] = picture;
    m_templates[index(Template::VideoBoard)] = video;
    m_templates[index(Template::MusicButton)] = music;
    m_templates[index(Template::AnimationFrame)] = animation;
    // Templates stay hidden and serve only as models; clones are hidden too, in finishClone.
    for (QWidget *t : m_templates)
        t->hide();
}

TextEditor *ComponentTemplates::textEditorTemplate() const
{
    return static_cast<TextEditor *>(templateWidget(Template::TextEditor));
}

TransparentLabel *ComponentTemplates::textLabelTemplate() const
{
    return static_cast<TransparentLabel *>(templateWidget(Template::TextLabel));
}

PictureBox *ComponentTemplates::pictureBoxTemplate() const
{
    return static_cast<PictureBox *>(templateWidget(Template::PictureBox));
}

VideoBoard *ComponentTemplates::videoBoardTemplate() const
{
    return static_cast<VideoBoard *>(templateWidget(Template::VideoBoard));
}

PictureButton *ComponentTemplates::musicButtonTemplate() const
{
    return static_cast<PictureButton *>(templateWidget(Template::MusicButton));
}

FlashFrame *ComponentTemplates::animationFrameTemplate() const
{
    return static_cast<FlashFrame *>(templateWidget(Template::AnimationFrame));
}

void ComponentTemplates::addBinding(Template which, Binding binding)
{
    // Bindings are never applied to clones that already exist: a binding added after some clones
    // were made reaches only later ones.
    m_bindings[index(which)].append(std::move(binding));
}

void ComponentTemplates::finishClone(Template which, QWidget *clone)
{
    // Hidden before the bindings run; the caller shows it.
    clone->hide();
    // Directly below the template means above every earlier clone of the same kind: a second
    // picture clone lands between the first picture clone and the picture template.
    clone->stackUnder(templateWidget(which));
    // Bindings run in the order they were added.
    for (const Binding &binding : m_bindings[index(which)])
        binding(clone);
}

TextEditor *ComponentTemplates::cloneTextEditor()
{
    const TextEditor &t = *textEditorTemplate();
    auto *clone = new TextEditor(m_surface);
    copyCommonLook(t, *clone);
    clone->copyLookFrom(t);
    finishClone(Template::TextEditor, clone);
    return clone;
}

TransparentLabel *ComponentTemplates::cloneTextLabel()
{
    const TransparentLabel &t = *textLabelTemplate();
    auto *clone = new TransparentLabel(QString(), m_surface);
    copyCommonLook(t, *clone);
    // Label settings are copied one by one; the clone's text stays empty, as it was created with
    // none.
    clone->setTextFormat(t.textFormat());
    clone->setAlignment(t.alignment());
    clone->setWordWrap(t.wordWrap());
    clone->setFrameStyle(t.frameStyle());
    clone->setMargin(t.margin());
    clone->setIndent(t.indent());
    finishClone(Template::TextLabel, clone);
    return clone;
}

PictureBox *ComponentTemplates::clonePictureBox()
{
    const PictureBox &t = *pictureBoxTemplate();
    auto *clone = new PictureBox(m_surface);
    copyCommonLook(t, *clone);
    clone->copyLookFrom(t);
    finishClone(Template::PictureBox, clone);
    return clone;
}

VideoBoard *ComponentTemplates::cloneVideoBoard()
{
    const VideoBoard &t = *videoBoardTemplate();
    auto *clone = new VideoBoard(m_surface);
    copyCommonLook(t, *clone);
    clone->copyLookFrom(t);
    finishClone(Template::VideoBoard, clone);
    return clone;
}

PictureButton *ComponentTemplates::cloneMusicButton()
{
    const PictureButton &t = *musicButtonTemplate();
    auto *clone = new PictureButton(m_surface);
    copyCommonLook(t, *clone);
    // All three state pictures are taken over, plus whether the button toggles.
    clone->setPictures(t.normalPicture(), t.hoverPicture(), t.pressedPicture());
    clone->setCheckable(t.isCheckable());
    finishClone(Template::MusicButton, clone);
    return clone;
}

FlashFrame *ComponentTemplates::cloneAnimationFrame()
{
    const FlashFrame &t = *animationFrameTemplate();
    // Animation frames take only the common look; nothing kind-specific is copied from the
    // template.
    auto *clone = new FlashFrame(m_surface);
    copyCommonLook(t, *clone);
    finishClone(Template::AnimationFrame, clone);
    return clone;
}

} // namespace velunar::widgets
