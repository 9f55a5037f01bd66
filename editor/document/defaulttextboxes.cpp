/*
 * Builds the three default text box components, numbered 1 to 3, from fixed texts and appends them
 * to a page. Their positions and sizes come from the screen size. Each box gets the same eight
 * property values, set in one fixed order.
 */
#include "document/defaulttextboxes.h"

#include "document/lessonpage.h"
#include "text/textvalues.h"

#include <array>

namespace velunar::editor {

namespace {

const QString titleText = QStringLiteral("编辑课件页面标题");

// The lines end in \r\n and are indented with full-width spaces; lineEndsToTokens converts the
// line ends before the text is stored.
const QString instructionsText = QStringLiteral(
    "操作方法：\r\n"
    "　　1、双击文本区域进入文本编辑。\r\n"
    "　　2、点击属性面板工具条，鼠标指针将会变成十字型，在窗口空白处按下鼠标左键并拖动，"
    "便可以添加新组件。\r\n"
    "　　3、鼠标点击窗口任一组件，或在属性面板组合框中选择，可以选中相应的组件，"
    "然后在属性面板表格中可以设置窗口组件的属性。\r\n"
    "　　4、点击<添加页面>按钮，可以在项目最后一页后添加新页面；点击<插入页面>按钮，"
    "可以在当前页面前插入一个新页面。\r\n"
    "　　5、点击<页面背景>按钮可以设置页面背景图。\r\n"
    "　　6、点击<附加资源>按钮可以载入各种多媒体资源和文档\r\n"
    "　　6、点击<向前/向后>按钮可以切换课件页面\r\n"
    "　　7、在相关窗口组件上点击鼠标右键，可以弹出操作菜单，进行媒体播放或删除组件。\r\n"
    "　　8、文本区域编辑字符必须控制在输入框范围内，才能全部显示\r\n"
    "　　9、点击属性面板最上方，可以随意拖动属性面板到合适的位置。");

const QString hintText = QStringLiteral("友情提示：\r\n"
                                        "　　1、课件项目每个页面由<窗口区>和<附加资源区>组成\r\n"
                                        "　　2、点击<目录>按钮，可以在各个页面之间随意切换。");

struct DefaultBox {
    QString text;
    int alignment;
    bool multiLine;
    QString font;
    int left, top, width, height;
};

} // namespace

void addDefaultTextBoxes(document::LessonPage &page, const QSize &screenSize)
{
    const int w = screenSize.width();
    const int h = screenSize.height();
    const QString titleFont = QStringLiteral("宋体,26,假,假,假,假");
    const QString bodyFont = QStringLiteral("宋体,18,假,假,假,假");
    // For a 1024×768 screen, the title sits at 150,50 with size 724×60. The instructions sit at
    // 50,130 with size 924×468, and the hint at 50,618 with size 924×100. The boxes therefore keep
    // fixed margins from the screen edges rather than fixed sizes.
    const std::array<DefaultBox, 3> boxes{{
        {titleText, 1, false, titleFont, 150, 50, w - 300, 60},
        {instructionsText, 0, true, bodyFont, 50, 130, w - 100, h - 300},
        {hintText, 0, true, bodyFont, 50, h - 150, w - 100, 100},
    }};

    using P = document::ComponentProperty;
    // k is the component number passed to the constructor and starts at 1, so the box is boxes[k -
    // 1].
    for (int k = 1; k <= int(boxes.size()); ++k) {
        const DefaultBox &box = boxes[k - 1];
        document::LessonComponent component(document::ComponentKind::TextBox, k,
                                            text::lineEndsToTokens(box.text));
        // The order of this array is the order in which the properties are added to the component.
        const std::array<std::pair<P, QString>, 8> values{{
            {P::Alignment, QString::number(box.alignment)},
            {P::MultiLine, text::boolText(box.multiLine)},
            {P::TextColour, QStringLiteral("0")},
            {P::Font, box.font},
            {P::Left, QString::number(box.left)},
            {P::Top, QString::number(box.top)},
            {P::Width, QString::number(box.width)},
            {P::Height, QString::number(box.height)},
        }};
        for (const auto &[property, value] : values)
            component.setValue(property, value);
        // The component is moved into the page, and pages receive the boxes in the order title,
        // instructions, hint.
        page.appendComponent(std::move(component));
    }
}

} // namespace velunar::editor
