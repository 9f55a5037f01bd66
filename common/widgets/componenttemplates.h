#pragma once

#include <QList>
#include <QObject>

#include <array>
#include <functional>

class QWidget;

namespace velunar::widgets {

class FlashFrame;
class PictureBox;
class PictureButton;
class TextEditor;
class TransparentLabel;
class VideoBoard;

// The hidden template controls of a page surface and the clones made from them. A clone takes
// over its template's look and every binding installed on the template, and is placed directly
// beneath its template in the window order, so of one kind a later clone lies over the earlier
// ones.
//
// The templates lie in this order from bottom to top: video boards, picture boxes, animation
// frames, music buttons, text labels, text editors (text over pictures; an editor shown for
// editing over its label).
class ComponentTemplates : public QObject {
    Q_OBJECT
public:
    enum class Template {
        TextEditor,
        TextLabel,
        PictureBox,
        VideoBoard,
        MusicButton,
        AnimationFrame
    };
    // What a handler does to each clone of a template (connect its signals, install an event
    // filter): the template's event bindings.
    using Binding = std::function<void(QWidget *clone)>;

    // Creates the six hidden templates as children of the page surface: `模板编辑框`,
    // `模板透明标签`, `模板图片框`, `模板视频框`, `模板音乐框`, `模板动画框`.
    explicit ComponentTemplates(QWidget *surface);

    QWidget *templateWidget(Template which) const { return m_templates[index(which)]; }
    TextEditor *textEditorTemplate() const;
    TransparentLabel *textLabelTemplate() const;
    PictureBox *pictureBoxTemplate() const;
    VideoBoard *videoBoardTemplate() const;
    PictureButton *musicButtonTemplate() const;
    FlashFrame *animationFrameTemplate() const;

    // Applies to every clone made afterwards.
    void addBinding(Template which, Binding binding);

    // Clones are hidden children of the surface; the caller places and shows them.
    TextEditor *cloneTextEditor();
    TransparentLabel *cloneTextLabel();
    PictureBox *clonePictureBox();
    VideoBoard *cloneVideoBoard();
    PictureButton *cloneMusicButton();
    FlashFrame *cloneAnimationFrame();

private:
    static int index(Template which) { return int(which); }
    void finishClone(Template which, QWidget *clone);

    QWidget *m_surface;
    std::array<QWidget *, 6> m_templates{};
    std::array<QList<Binding>, 6> m_bindings;
};

} // namespace velunar::widgets
