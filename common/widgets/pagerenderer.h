#pragma once

#include "widgets/componentkind.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QFont;
class QRect;
class QWidget;

namespace velunar::document {
class Lesson;
}

namespace velunar::widgets {

namespace limits {
// A text box's label shows at most this many characters of its text: far more than any box on
// a screen can hold, so nothing visible is cut, while a text of hundreds of megabytes is not
// laid out whole. The document keeps the whole text.
inline constexpr qsizetype maxShownTextCharacters = 100000;
} // namespace limits

class ComponentTemplates;
class PageBoard;
struct PageComponents;

// Turns one page of a project document into live controls on a page surface: the background
// picture drawn on the board and one cloned control per component (a text box shows as its label;
// the page window makes its editor when editing starts). The editor's page window and the player
// show pages through it; editing lives on top of it in the editor.
class PageRenderer {
public:
    // Where a resource named in the document is read from.
    enum class ResourceCategory { Picture, Video, Music, Animation, Document };
    // Built-in background n (1…12); a null image when there is none.
    using BuiltinBackgrounds = std::function<QImage(int n)>;
    // The file to read for the text of an element of that category.
    using ResourcePaths = std::function<QString(ResourceCategory, const QString &text)>;

    struct ChooserItem {
        QString text; // kind word + number
        int data = 0; // number + the kind's chooser offset
    };
    struct Component {
        ComponentKind kind;
        int number = 0;
        QString name;
        QString text;               // the element text as stored
        QWidget *control = nullptr; // the visible control (a text box's label)
    };
    struct Outcome {
        enum class Status { Rendered, ReadFailed, NoComponents };
        Status status = Status::ReadFailed;
        // Set once the pages were counted; the page label and the page-turn buttons follow it
        // even when the rendering stops later.
        std::optional<int> pageCount;
        QList<ChooserItem> chooserItems; // document order
        QList<Component> components;     // document order
        int highestMusicNumber = 0;      // K: the highest music-box number, 0 without one
        QString firstComponent;          // the name of the first component in document order
    };

    PageRenderer(PageBoard &board, ComponentTemplates &templates);

    // Page n drawn off screen at `size`, with the resources found from the project's folder and
    // no text editors: the picture of a page for thumbnails and the command line.
    struct Picture {
        QImage image; // what was made before a failure, when the outcome says one
        Outcome outcome;
    };
    static Picture drawOffscreen(const document::Lesson &lesson, int n, QSize size,
                                 const QString &projectFolder, BuiltinBackgrounds builtins);

    void setBuiltinBackgrounds(BuiltinBackgrounds source) { m_builtins = std::move(source); }
    // Default: the element texts are used as they are.
    void setResourcePaths(ResourcePaths paths) { m_paths = std::move(paths); }
    // The board shows the page enlarged or reduced by this factor (the player fitting a page
    // made for another screen size): the components' places and sizes, their fonts and the
    // pictures drawn at their own size follow it. 1, the default, shows the page at its own
    // size, as the editor does.
    void setScale(qreal scale);
    qreal scale() const { return m_scale; }

    // Builds page n of the lesson into components (which the caller has cleared before). Stops
    // at the first component that lacks an attribute its kind needs; what was made so far stays
    // in components.
    Outcome render(const document::Lesson &lesson, int n, PageComponents &components) const;
    // After the scale or the board's size changed: places the controls of page n, shown in
    // components, for the scale now set and draws its background again. Everything else stays
    // as it is: what plays goes on playing.
    void rescale(const document::Lesson &lesson, int n, PageComponents &components) const;

    // The picture a background value names: built-in n for "#背景n" with n in 1…12, the picture
    // file otherwise; a null image for an empty value, an unreadable file or any other number.
    QImage backgroundPicture(const QString &value) const;
    QString resourcePath(ResourceCategory category, const QString &text) const;

    // The font of a font text. Fields that are missing or unreadable take the defaults of a new
    // text box (宋体, 18 points, no flags), so a short value never fails.
    static QFont fontFromText(const QString &fontText);

private:
    // Each control keeps its place and font on the page, so a later scale starts from them.
    void place(QWidget *control, const QRect &onPage) const;
    void applyFont(QWidget *control, const QFont &onPage) const;
    void drawBackground(const QString &value) const;

    PageBoard &m_board;
    ComponentTemplates &m_templates;
    BuiltinBackgrounds m_builtins;
    ResourcePaths m_paths;
    qreal m_scale = 1;
};

// The messages of a failed rendering.
QString projectReadFailedMessage();
QString emptyPageMessage();

} // namespace velunar::widgets
