/*
 * Builds one page of a lesson on a PageBoard. render() draws the background, then clones a
 * template control for each component, places it and applies the attributes its kind reads,
 * recording chooser entries and components in the returned Outcome. Controls keep their unscaled
 * geometry and font as dynamic properties, so rescale() can recompute them for a new scale without
 * rebuilding the page. Resource names go through the optional path function and built-in
 * backgrounds through the optional image source. drawOffscreen() runs the same rendering on a
 * hidden board to capture a page as an image.
 */
#include "widgets/pagerenderer.h"

#include "document/lesson.h"
#include "platform/regularfile.h"
#include "text/textvalues.h"
#include "widgets/componenttemplates.h"
#include "widgets/flashframe.h"
#include "widgets/pageboard.h"
#include "widgets/pagecomponents.h"
#include "widgets/picturebox.h"
#include "widgets/picturebutton.h"
#include "widgets/picturecache.h"
#include "widgets/resourcelocation.h"
#include "widgets/texteditor.h"
#include "widgets/transparentlabel.h"
#include "widgets/videoboard.h"

#include <QBuffer>
#include <QFont>
#include <QImageReader>

#include <iterator>

namespace velunar::widgets {

namespace {

using document::ComponentProperty;
using document::LessonComponent;

// The element text that stands for no file; hasFile() treats it like an empty text.
const QString noFile = QStringLiteral("无");
// Background values starting with this name a built-in picture instead of a file.
const QString backgroundPrefix = QStringLiteral("#背景");

int numberOf(const QString &text)
{
    return LessonComponent::numberOf(text);
}

Qt::Alignment alignmentOf(int value)
{
    // 1 centres, 2 right-aligns, any other value left-aligns.
    switch (value) {
    case 1:
        return Qt::AlignHCenter;
    case 2:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

// Where a control keeps its place and font on the page (PageRenderer::place, applyFont).
const char pageGeometryProperty[] = "pageGeometry";
const char pageFontProperty[] = "pageFont";

// The edges are scaled, not the size: boxes that meet on the page still meet on the board.
QRect scaledRect(const QRect &rect, qreal scale)
{
    // At scale 1.5, QRect(1, 1, 3, 3) has edges 1 and 4, giving left 2 and right 6, width 4;
    // scaling the width alone would give qRound(4.5) = 5 and overlap a box starting at page x 4,
    // which lands at 6.
    if (scale == 1)
        return rect;
    const int left = qRound(rect.x() * scale);
    const int top = qRound(rect.y() * scale);
    const int right = qRound((qreal(rect.x()) + rect.width()) * scale);
    const int bottom = qRound((qreal(rect.y()) + rect.height()) * scale);
    return QRect(left, top, right - left, bottom - top);
}

QFont scaledFont(QFont font, qreal scale)
{
    if (scale == 1)
        return font;
    // A point size is scaled fractionally (18 pt at 0.5 becomes 9 pt); a pixel size is rounded and
    // kept at least 1.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    else if (font.pixelSize() > 0)
        font.setPixelSize(qMax(1, qRound(font.pixelSize() * scale)));
    return font;
}

bool hasFile(const QString &text)
{
    return !text.isEmpty() && text != noFile;
}

// The line-break token's length without the terminating null that std::size counts.
constexpr qsizetype tokenLength = std::size(text::lineBreakTokenText) - 1;

// What a text box's label shows of its text.
QString shownOnLabel(const QString &text)
{
    bool cut = false;
    // leadingCharacters() reports through cut whether the text was longer; only then is the view
    // copied, otherwise the text is returned as it is.
    const QStringView head = text::leadingCharacters(text, limits::maxShownTextCharacters, &cut);
    return cut ? head.toString() : text;
}

QColor colourOf(const QString &text)
{
    return text::colorFromValue(LessonComponent::colourOf(text));
}

} // namespace

QString projectReadFailedMessage()
{
    return QStringLiteral("项目文件读取失败!");
}

QString emptyPageMessage()
{
    return QStringLiteral("当前页面没有添加任何组件，或项目文件读取失败!");
}

PageRenderer::PageRenderer(PageBoard &board, ComponentTemplates &templates)
    : m_board(board), m_templates(templates)
{
}

void PageRenderer::setScale(qreal scale)
{
    // Zero or negative factors fall back to 1.
    m_scale = scale > 0 ? scale : 1;
}

void PageRenderer::place(QWidget *control, const QRect &onPage) const
{
    // The unscaled rectangle is stored on the control for rescale(); only the shown geometry is
    // scaled.
    control->setProperty(pageGeometryProperty, onPage);
    control->setGeometry(scaledRect(onPage, m_scale));
}

void PageRenderer::applyFont(QWidget *control, const QFont &onPage) const
{
    // Same scheme for the font: the page font is stored, the scaled one is shown.
    control->setProperty(pageFontProperty, onPage);
    control->setFont(scaledFont(onPage, m_scale));
}

void PageRenderer::drawBackground(const QString &value) const
{
    // A page without a picture shows the plain board, never the picture of the page before.
    m_board.clearCanvas();
    // A null picture draws nothing, leaving the board just cleared.
    m_board.drawStretched(backgroundPicture(value));
}

void PageRenderer::rescale(const document::Lesson &lesson, int n, PageComponents &components) const
{
    // The background is redrawn only when the page exists, so the stretched picture follows a
    // changed board size.
    if (const document::LessonPage *page = lesson.isEmpty() ? nullptr : lesson.page(n))
        drawBackground(page->background());
    const auto replace = [this](QWidget *control) {
        const QVariant onPage = control->property(pageGeometryProperty);
        // Controls without a stored page geometry or font keep what they have.
        if (onPage.isValid())
            control->setGeometry(scaledRect(onPage.toRect(), m_scale));
        const QVariant font = control->property(pageFontProperty);
        if (font.isValid())
            control->setFont(scaledFont(font.value<QFont>(), m_scale));
    };
    for (QWidget *control : std::as_const(components.textEditors))
        replace(control);
    for (QWidget *control : std::as_const(components.textLabels))
        replace(control);
    for (PictureBox *picture : std::as_const(components.pictureBoxes)) {
        replace(picture);
        // Pictures and videos also draw their content at the new scale.
        picture->setPictureScale(m_scale);
    }
    for (VideoBoard *video : std::as_const(components.videoBoards)) {
        replace(video);
        video->setPictureScale(m_scale);
    }
    for (QWidget *control : std::as_const(components.musicButtons))
        replace(control);
    for (QWidget *control : std::as_const(components.animationFrames))
        replace(control);
}

QString PageRenderer::resourcePath(ResourceCategory category, const QString &text) const
{
    // Without a path function the element text itself is used as the path.
    return m_paths ? m_paths(category, text) : text;
}

QImage PageRenderer::backgroundPicture(const QString &value) const
{
    if (value.startsWith(backgroundPrefix)) {
        const std::optional<int> n = text::builtinBackgroundNumber(value);
        // A built-in value never falls back to a file: an unreadable number, one outside 1 to 12,
        // or no image source gives a null image.
        if (!n || *n < 1 || *n > 12 || !m_builtins)
            return QImage();
        return m_builtins(*n);
    }
    if (value.isEmpty())
        return QImage();
    const QString path = resourcePath(ResourceCategory::Picture, value);
    // An empty path from the path function also yields a null image.
    if (path.isEmpty())
        return QImage();
    // Drawn stretched over the board: decoded for the board's size.
    return PictureCache::shared().picture(path, m_board.size()).image;
}

QFont PageRenderer::fontFromText(const QString &fontText)
{
    return text::toQFont(text::shownFontText(fontText));
}

PageRenderer::Picture PageRenderer::drawOffscreen(const document::Lesson &lesson, int n, QSize size,
                                                  const QString &projectFolder,
                                                  BuiltinBackgrounds builtins)
{
    PageBoard board;
    // The board never appears on screen, yet show() before grab() marks it and its shown children
    // visible for grabbing.
    board.setAttribute(Qt::WA_DontShowOnScreen);
    board.resize(size);
    ComponentTemplates templates(&board);
    PageRenderer renderer(board, templates);
    renderer.setBuiltinBackgrounds(std::move(builtins));
    // Resources of every category are located against the project folder.
    renderer.setResourcePaths([projectFolder](ResourceCategory, const QString &text) {
        return locateResource(text, projectFolder);
    });
    PageComponents components;
    Picture drawn;
    // The image is grabbed even when rendering stopped early, so it holds what was made before the
    // failure.
    drawn.outcome = renderer.render(lesson, n, components);
    board.show();
    drawn.image = board.grab().toImage();
    // The controls are deleted before the local board and templates go out of scope.
    components.destroyAll();
    return drawn;
}

PageRenderer::Outcome PageRenderer::render(const document::Lesson &lesson, int n,
                                           PageComponents &components) const
{
    using Status = Outcome::Status;
    // Starts as ReadFailed; each early return below keeps that status.
    Outcome outcome;

    // An empty lesson leaves pageCount unset.
    if (lesson.isEmpty())
        return outcome;
    // Counted before the page lookup, so a missing page n still reports the page count.
    outcome.pageCount = lesson.childCount();

    const document::LessonPage *page = lesson.page(n);
    if (!page)
        return outcome;

    drawBackground(page->background());

    // A page with no components still shows its background and reports NoComponents.
    if (page->childCount() == 0) {
        outcome.status = Status::NoComponents;
        return outcome;
    }

    for (const LessonComponent *element : page->components()) {
        const LessonComponent &read = *element;
        const int number = read.number();
        const QString child = read.name();
        // text and control stay empty until the kind's case fills them.
        Component component{read.kind(), number, child, QString(), nullptr};
        const auto value = [&read](ComponentProperty property) { return read.value(property); };

        switch (read.kind()) {
        case ComponentKind::TextBox: {
            // A text box shows as its label; its editor is made when editing starts.
            TransparentLabel *label = m_templates.cloneTextLabel();
            // The control enters components as soon as it is cloned, so when a missing attribute
            // ends rendering the half-set control is still there for the caller to destroy, though
            // not in outcome.components.
            components.textLabels.append(label);
            setTag(label, number + textLabelTagOffset);

            const auto geometry = read.geometry();
            if (!geometry)
                return outcome;
            place(label, *geometry);

            const auto fontText = value(ComponentProperty::Font);
            if (!fontText)
                return outcome;
            applyFont(label, fontFromText(*fontText));

            const auto alignment = value(ComponentProperty::Alignment);
            if (!alignment)
                return outcome;
            // The horizontal alignment comes from the stored number; the text is always
            // top-aligned.
            label->setAlignment(alignmentOf(numberOf(*alignment)) | Qt::AlignTop);

            const auto multiLine = value(ComponentProperty::MultiLine);
            if (!multiLine)
                return outcome;
            label->setWordWrap(text::isTrueText(*multiLine));

            const auto colour = value(ComponentProperty::TextColour);
            if (!colour)
                return outcome;
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, colourOf(*colour));
            label->setPalette(palette);

            // Only the start is converted. Every shown character comes from at most one token's
            // length of stored text, so a token cut at the end of this start lies beyond what the
            // label shows.
            const QString stored = read.text();
            // The kept prefix covers one shown character more than the limit, so shownOnLabel()
            // can still tell that a longer text was cut.
            label->setText(shownOnLabel(text::tokensToLineEnds(
                stored.left((limits::maxShownTextCharacters + 1) * tokenLength))));

            label->show();
            // The component keeps the full stored text, not what the label shows.
            component.text = stored;
            component.control = label;
            break;
        }
        case ComponentKind::PictureBox: {
            PictureBox *picture = m_templates.clonePictureBox();
            components.pictureBoxes.append(picture);
            setTag(picture, number + pictureBoxTagOffset);

            const auto geometry = read.geometry();
            if (!geometry)
                return outcome;
            place(picture, *geometry);
            // The picture's own drawing scale follows the renderer's; rescale() updates it later.
            picture->setPictureScale(m_scale);
            const auto border = value(ComponentProperty::Border);
            if (!border)
                return outcome;
            picture->setBorderStyle(numberOf(*border));
            const auto colour = value(ComponentProperty::BackgroundColour);
            if (!colour)
                return outcome;
            picture->setBackgroundColor(colourOf(*colour));
            const auto mode = value(ComponentProperty::DisplayMode);
            if (!mode)
                return outcome;
            picture->setDisplayMode(numberOf(*mode));
            const auto animate = value(ComponentProperty::Animate);
            if (!animate)
                return outcome;
            picture->setAnimated(text::isTrueText(*animate));

            const QString file = read.text();
            // An empty text or the no-file text shows no picture; otherwise the resolved path is
            // loaded.
            if (hasFile(file))
                picture->loadPictureFile(resourcePath(ResourceCategory::Picture, file));
            else
                picture->clearPicture();
            picture->show();
            component.text = file;
            component.control = picture;
            break;
        }
        case ComponentKind::VideoBox: {
            VideoBoard *video = m_templates.cloneVideoBoard();
            components.videoBoards.append(video);
            setTag(video, number + videoBoardTagOffset);

            const auto geometry = read.geometry();
            if (!geometry)
                return outcome;
            place(video, *geometry);
            video->setPictureScale(m_scale);
            const auto border = value(ComponentProperty::Border);
            if (!border)
                return outcome;
            video->setBorderStyle(numberOf(*border));
            const auto colour = value(ComponentProperty::BackgroundColour);
            if (!colour)
                return outcome;
            video->setBackgroundColor(colourOf(*colour));

            const QString file = read.text();
            // The video is not loaded here; only whether its placeholder shows depends on the file
            // text.
            video->setPlaceholderShown(hasFile(file));
            video->show();
            component.text = file;
            component.control = video;
            break;
        }
        case ComponentKind::MusicBox: {
            // Counted before the geometry check, so a music box that ends the rendering still
            // raises the highest number.
            outcome.highestMusicNumber = qMax(outcome.highestMusicNumber, number);
            PictureButton *button = m_templates.cloneMusicButton();
            components.musicButtons.append(button);
            setTag(button, number + musicButtonTagOffset);

            const auto geometry = read.geometry();
            if (!geometry)
                return outcome;
            place(button, *geometry);
            button->show();
            component.text = read.text();
            component.control = button;
            break;
        }
        case ComponentKind::AnimationBox: {
            FlashFrame *frame = m_templates.cloneAnimationFrame();
            components.animationFrames.append(frame);
            setTag(frame, number + animationFrameTagOffset);

            const auto geometry = read.geometry();
            if (!geometry)
                return outcome;
            place(frame, *geometry);
            frame->show();
            component.text = read.text();
            component.control = frame;
            break;
        }
        }

        // Reached only after every attribute of the component was read, so chooser items and
        // components list only fully built controls.
        outcome.chooserItems.append({child, number + chooserTagOffset(read.kind())});
        outcome.components.append(component);
        if (outcome.firstComponent.isEmpty())
            outcome.firstComponent = child;
    }

    // Rendered only when every component got through.
    outcome.status = Status::Rendered;
    return outcome;
}

} // namespace velunar::widgets
