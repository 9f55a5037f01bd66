#pragma once

#include "avm1value.h"
#include "swftypes.h"

#include <map>
#include <memory>
#include <optional>

namespace velunar::swf {

class SwfDrawing;

// Run-time state of a text field, from DefineEditText or made by a script.
struct TextFieldState {
    QRectF bounds; // twips
    QString text;
    bool html = false;
    bool border = false;
    bool background = false;
    QColor borderColor = Qt::black;
    QColor backgroundColor = Qt::white;
    QColor textColor = Qt::black;
    QString fontName;
    quint16 fontId = 0;
    double size = 240; // twips
    bool bold = false, italic = false;
    bool embedFonts = false;
    bool multiline = false;
    bool wordWrap = false;
    bool password = false;
    int align = 0;
    double leftMargin = 0, rightMargin = 0, indent = 0, leading = 0;
    QString variable;
    bool input = false; // the user may type into it
    int maxChars = 0;   // 0: no limit
    int scroll = 1;
    bool selectable = true;
};

// One instance on a display list: a shape, a clip with its own timeline, a button, a text.
// Scripts number depths from -16384 where the display list numbers them from 0. The shift wraps
// at 32 bits, as the scripts' integers do, so that no depth a script names overflows.
inline int depthFromScript(int depth)
{
    return int(quint32(depth) + 16384u);
}
inline int depthToScript(int depth)
{
    return int(quint32(depth) - 16384u);
}

struct DisplayObject : std::enable_shared_from_this<DisplayObject> {
    CharacterKind kind = CharacterKind::Sprite;
    const Character *character = nullptr; // null for the root and script-made text fields
    DisplayObject *parent = nullptr;
    int depth = 0;
    Matrix matrix;
    ColorTransform cxform;
    int ratio = 0;
    QString name;
    int clipDepth = 0;
    bool visible = true;
    std::optional<QColor> opaqueBackground;
    // How the object is drawn: its filters, how its layer meets what lies beneath, whether it is
    // kept as a bitmap between frames, and the part of it shown (its own units, twips).
    std::vector<Filter> filters;
    BlendMode blendMode = BlendMode::Normal;
    bool cacheAsBitmap = false;
    std::optional<QRectF> scrollRect;
    // A clip a script made this object's mask: the object shows only inside the mask's
    // outline, and the mask itself is not drawn (maskOf names the object it masks).
    std::weak_ptr<DisplayObject> mask, maskOf;
    bool scripted = false; // made by a script: timeline rebuilds keep it
    quint64 bornTick = 0;

    // Clips (the root, sprites) and buttons
    const Timeline *timeline = nullptr;
    // A movie a script loaded into this clip: its timeline is the one played, and the
    // characters of the clips inside are its own.
    std::shared_ptr<const Movie> loadedMovie;
    int currentFrame = 0; // 0-based
    bool playing = true;
    std::map<int, std::shared_ptr<DisplayObject>> children;
    int buttonState = 0; // 0 up, 1 over, 2 down

    std::unique_ptr<TextFieldState> textField;
    // Handlers placed on the clip in the authoring tool.
    std::vector<ClipAction> clipActions;
    bool enabled = true;
    // What scripts drew into the clip, shown by a child at drawingDepth.
    std::shared_ptr<SwfDrawing> drawing;
    std::shared_ptr<const ShapeCharacter> drawnShape;
    static constexpr int drawingDepth = -(1 << 30);
    std::shared_ptr<ScriptObject> script; // variables and the object scripts see

    bool isClip() const { return kind == CharacterKind::Sprite; }
    // The filters, blend mode and bitmap caching a place command carries.
    void applyLook(const FrameCommand &c)
    {
        if (c.hasFilters)
            filters = c.filters;
        if (c.hasBlendMode)
            blendMode = c.blendMode;
        if (c.hasCacheAsBitmap)
            cacheAsBitmap = c.cacheAsBitmap;
    }
    int frameCount() const { return timeline ? timeline->frameCount : 1; }
};

} // namespace velunar::swf
