#include "widgets/pagerenderer.h"

#include "document/projectdocument.h"
#include "platform/regularfile.h"
#include "text/textvalues.h"
#include "widgets/componenttemplates.h"
#include "widgets/flashframe.h"
#include "widgets/pageboard.h"
#include "widgets/pagecomponents.h"
#include "widgets/picturebox.h"
#include "widgets/picturebutton.h"
#include "widgets/texteditor.h"
#include "widgets/transparentlabel.h"
#include "widgets/videoboard.h"

#include <QBuffer>
#include <QFont>
#include <QImageReader>

#include <iterator>

namespace velunar::widgets {

namespace {

const QString noFile = QStringLiteral("无");
const QString backgroundPrefix = QStringLiteral("#背景");

// A number stored as decimal text. Stored values are whole numbers; anything else reads as the
// number it starts with ("12.6" → 13, "abc" → 0), never as a failure.
int numberOf(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const int whole = t.toInt(&ok);
    if (ok)
        return whole;
    const double d = t.toDouble(&ok);
    if (ok && std::abs(d) < 2e9)
        return int(std::lround(d));
    qsizetype end = 0;
    if (end < t.size() && (t[end] == u'-' || t[end] == u'+'))
        ++end;
    while (end < t.size() && t[end].isDigit() && end < 10)
        ++end;
    return t.left(end).toInt();
}

qint64 colourNumberOf(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : numberOf(text);
}

Qt::Alignment alignmentOf(int value)
{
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

constexpr qsizetype tokenLength = std::size(text::lineBreakTokenText) - 1;

// What a text box's label shows of its text.
QString shownOnLabel(const QString &text)
{
    bool cut = false;
    const QStringView head = text::leadingCharacters(text, limits::maxShownTextCharacters, &cut);
    return cut ? head.toString() : text;
}

// Reads the attributes of one component element; the first failed read ends the rendering.
class AttributeReader {
public:
    AttributeReader(const document::ProjectDocument &document, QString path)
        : m_document(document), m_path(std::move(path))
    {
    }
    std::optional<QString> text(const QString &name) const
    {
        return m_document.attribute(m_path, name);
    }
    std::optional<QRect> geometry() const
    {
        const auto left = text(QStringLiteral("左边"));
        if (!left)
            return std::nullopt;
        const auto top = text(QStringLiteral("顶边"));
        if (!top)
            return std::nullopt;
        const auto width = text(QStringLiteral("宽度"));
        if (!width)
            return std::nullopt;
        const auto height = text(QStringLiteral("高度"));
        if (!height)
            return std::nullopt;
        return QRect(numberOf(*left), numberOf(*top), qMax(0, numberOf(*width)),
                     qMax(0, numberOf(*height)));
    }

private:
    const document::ProjectDocument &m_document;
    QString m_path;
};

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
    m_scale = scale > 0 ? scale : 1;
}

void PageRenderer::place(QWidget *control, const QRect &onPage) const
{
    control->setProperty(pageGeometryProperty, onPage);
    control->setGeometry(scaledRect(onPage, m_scale));
}

void PageRenderer::applyFont(QWidget *control, const QFont &onPage) const
{
    control->setProperty(pageFontProperty, onPage);
    control->setFont(scaledFont(onPage, m_scale));
}

void PageRenderer::drawBackground(const QString &value) const
{
    // A page without a picture shows the plain board, never the picture of the page before.
    m_board.clearCanvas();
    m_board.drawStretched(backgroundPicture(value));
}

void PageRenderer::rescale(const document::ProjectDocument &document, int n,
                           PageComponents &components) const
{
    if (const std::optional<QString> background = document.text(pagePath(n)))
        drawBackground(*background);
    const auto replace = [this](QWidget *control) {
        const QVariant onPage = control->property(pageGeometryProperty);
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

QString PageRenderer::pagePath(int n)
{
    return QStringLiteral("@1/页面") + QString::number(n);
}

QString PageRenderer::resourcePath(ResourceCategory category, const QString &text) const
{
    return m_paths ? m_paths(category, text) : text;
}

QImage PageRenderer::backgroundPicture(const QString &value) const
{
    if (value.startsWith(backgroundPrefix)) {
        const std::optional<int> n = text::builtinBackgroundNumber(value);
        if (!n || *n < 1 || *n > 12 || !m_builtins)
            return QImage();
        return m_builtins(*n);
    }
    if (value.isEmpty())
        return QImage();
    const QString path = resourcePath(ResourceCategory::Picture, value);
    if (path.isEmpty())
        return QImage();
    std::optional<QByteArray> bytes = platform::readRegularFile(path, platform::FileKind::Picture);
    if (!bytes)
        return QImage();
    QBuffer buffer(&*bytes);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

QFont PageRenderer::fontFromText(const QString &fontText)
{
    if (const auto parsed = text::parseFontText(fontText))
        return text::toQFont(*parsed);
    text::FontText font{QStringLiteral("宋体"), 18, false, false, false, false};
    const QStringList fields = fontText.split(u',');
    if (!fields.value(0).trimmed().isEmpty())
        font.face = fields.value(0).trimmed();
    bool ok = false;
    const int size = fields.value(1).trimmed().toInt(&ok);
    if (ok && size > 0)
        font.size = size;
    font.bold = text::isTrueText(fields.value(2));
    font.italic = text::isTrueText(fields.value(3));
    font.underline = text::isTrueText(fields.value(4));
    font.strikeOut = text::isTrueText(fields.value(5));
    return text::toQFont(font);
}

PageRenderer::Outcome PageRenderer::render(const document::ProjectDocument &document, int n,
                                           PageComponents &components) const
{
    using Status = Outcome::Status;
    Outcome outcome;

    outcome.pageCount = document.childCount(QStringLiteral("@1"));
    if (!outcome.pageCount)
        return outcome;

    const QString page = pagePath(n);
    const std::optional<QString> background = document.text(page);
    if (!background)
        return outcome;

    drawBackground(*background);

    bool ok = false;
    const QStringList children = document.childNames(page, &ok);
    if (!ok || children.isEmpty()) {
        outcome.status = Status::NoComponents;
        return outcome;
    }

    for (const QString &child : children) {
        const std::optional<ComponentName> name = parseComponentName(child);
        if (!name)
            continue;
        const int number = name->number;
        const QString path = page + u'/' + child;
        const AttributeReader read(document, path);
        Component component{name->kind, number, child, QString(), nullptr};

        switch (name->kind) {
        case ComponentKind::TextBox: {
            TextEditor *editor = m_templates.cloneTextEditor();
            TransparentLabel *label = m_templates.cloneTextLabel();
            components.textEditors.append(editor);
            components.textLabels.append(label);
            setTag(editor, number + textEditorTagOffset);
            setTag(label, number + textLabelTagOffset);

            const auto geometry = read.geometry();
            if (!geometry)
                return outcome;
            place(editor, *geometry);
            place(label, *geometry);

            const auto fontText = read.text(QStringLiteral("字体"));
            if (!fontText)
                return outcome;
            const QFont font = fontFromText(*fontText);
            applyFont(editor, font);
            applyFont(label, font);

            const auto alignment = read.text(QStringLiteral("对齐方式"));
            if (!alignment)
                return outcome;
            const Qt::Alignment align = alignmentOf(numberOf(*alignment));
            editor->setTextAlignment(align);
            label->setAlignment(align | Qt::AlignTop);

            const auto multiLine = read.text(QStringLiteral("允许多行"));
            if (!multiLine)
                return outcome;
            editor->setMultiLine(text::isTrueText(*multiLine));
            label->setWordWrap(text::isTrueText(*multiLine));

            const auto colour = read.text(QStringLiteral("文本颜色"));
            if (!colour)
                return outcome;
            const QColor textColour = text::colorFromValue(colourNumberOf(*colour));
            editor->setTextColour(textColour);
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, textColour);
            label->setPalette(palette);

            const auto stored = document.text(path);
            if (!stored)
                return outcome;
            if (m_fillsTextEditors) {
                const QString shown = text::tokensToLineEnds(*stored);
                editor->setContent(shown);
                label->setText(shownOnLabel(shown));
            } else {
                // Only the start is converted. Every shown character comes from at most one
                // token's length of stored text, so a token cut at the end of this start lies
                // beyond what the label shows.
                label->setText(shownOnLabel(text::tokensToLineEnds(
                    stored->left((limits::maxShownTextCharacters + 1) * tokenLength))));
            }

            label->show();
            editor->hide();
            component.text = *stored;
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
            picture->setPictureScale(m_scale);
            const auto border = read.text(QStringLiteral("边框"));
            if (!border)
                return outcome;
            picture->setBorderStyle(numberOf(*border));
            const auto colour = read.text(QStringLiteral("背景颜色"));
            if (!colour)
                return outcome;
            picture->setBackgroundColor(text::colorFromValue(colourNumberOf(*colour)));
            const auto mode = read.text(QStringLiteral("显示方式"));
            if (!mode)
                return outcome;
            picture->setDisplayMode(numberOf(*mode));
            const auto animate = read.text(QStringLiteral("播放动画"));
            if (!animate)
                return outcome;
            picture->setAnimated(text::isTrueText(*animate));

            const auto file = document.text(path);
            if (!file)
                return outcome;
            if (hasFile(*file))
                picture->loadPictureFile(resourcePath(ResourceCategory::Picture, *file));
            else
                picture->clearPicture();
            picture->show();
            component.text = *file;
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
            const auto border = read.text(QStringLiteral("边框"));
            if (!border)
                return outcome;
            video->setBorderStyle(numberOf(*border));
            const auto colour = read.text(QStringLiteral("背景颜色"));
            if (!colour)
                return outcome;
            video->setBackgroundColor(text::colorFromValue(colourNumberOf(*colour)));

            const auto file = document.text(path);
            if (!file)
                return outcome;
            video->setPlaceholderShown(hasFile(*file));
            video->show();
            component.text = *file;
            component.control = video;
            break;
        }
        case ComponentKind::MusicBox: {
            outcome.highestMusicNumber = qMax(outcome.highestMusicNumber, number);
            PictureButton *button = m_templates.cloneMusicButton();
            components.musicButtons.append(button);
            setTag(button, number + musicButtonTagOffset);

            const auto geometry = read.geometry();
            if (!geometry)
                return outcome;
            place(button, *geometry);
            const auto file = document.text(path);
            if (!file)
                return outcome;
            button->show();
            component.text = *file;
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
            const auto file = document.text(path);
            if (!file)
                return outcome;
            frame->show();
            component.text = *file;
            component.control = frame;
            break;
        }
        }

        outcome.chooserItems.append({child, number + chooserTagOffset(name->kind)});
        outcome.components.append(component);
        if (outcome.firstComponent.isEmpty())
            outcome.firstComponent = child;
    }

    outcome.status = Status::Rendered;
    return outcome;
}

} // namespace velunar::widgets
