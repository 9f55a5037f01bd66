#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <memory>
#include <vector>

namespace velunar::swf {

// 2-D affine matrix as a SWF file stores it: translation in twips.
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1; // scaleX, rotateSkew0, rotateSkew1, scaleY
    double tx = 0, ty = 0;
    QTransform toTransform() const { return QTransform(a, b, c, d, tx, ty); }
    static Matrix fromTransform(const QTransform &t)
    {
        return {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    }
    // this applied after inner
    Matrix operator*(const Matrix &inner) const
    {
        return fromTransform(inner.toTransform() * toTransform());
    }
};

struct ColorTransform {
    double rm = 1, gm = 1, bm = 1, am = 1;
    double ra = 0, ga = 0, ba = 0, aa = 0;
    bool isIdentity() const
    {
        return rm == 1 && gm == 1 && bm == 1 && am == 1 && ra == 0 && ga == 0 && ba == 0 && aa == 0;
    }
    QColor apply(const QColor &c) const;
    QRgb applyRgb(QRgb premultiplied) const;
    // this applied after inner
    ColorTransform operator*(const ColorTransform &inner) const;
};

struct GradientRecord {
    int ratio = 0;
    QColor color;
};

struct Gradient {
    int spread = 0;        // 0 pad, 1 reflect, 2 repeat
    int interpolation = 0; // 0 normal RGB, 1 linear RGB
    double focal = 0;
    std::vector<GradientRecord> records;
};

// A bitmap filter of a placed clip, button or text, as stored in the movie.
struct Filter {
    enum Type {
        DropShadow = 0,
        Blur = 1,
        Glow = 2,
        Bevel = 3,
        GradientGlow = 4,
        Convolution = 5,
        ColorMatrix = 6,
        GradientBevel = 7
    };
    int type = Blur;
    QColor color = Qt::black;             // shadow, glow; the shadow of a bevel
    QColor highlight = Qt::white;         // bevel
    std::vector<GradientRecord> gradient; // gradient glow and bevel
    double blurX = 4, blurY = 4;          // pixels
    double angle = 0;                     // radians
    double distance = 0;                  // pixels
    double strength = 1;
    bool inner = false, knockout = false, compositeSource = true, onTop = false;
    int passes = 1;
    // Convolution
    int matrixX = 0, matrixY = 0;
    double divisor = 1, bias = 0;
    std::vector<float> matrix;
    bool clamp = true, preserveAlpha = true;
    // Colour matrix: 4 rows of 5 (red, green, blue, alpha, offset).
    std::vector<float> colorMatrix;
};

// How a placed object's layer meets what lies beneath it.
enum class BlendMode {
    Normal = 1,
    Layer,
    Multiply,
    Screen,
    Lighten,
    Darken,
    Difference,
    Add,
    Subtract,
    Invert,
    Alpha,
    Erase,
    Overlay,
    HardLight
};

struct FillStyle {
    enum Type { Solid, Linear, Radial, Focal, Bitmap };
    Type type = Solid;
    QColor color = Qt::black;
    Matrix matrix;
    Gradient gradient;
    quint16 bitmapId = 0;
    bool repeat = true;
    bool smooth = true;
};

struct LineStyle {
    double width = 20; // twips
    QColor color = Qt::black;
    int startCap = 0; // 0 round, 1 none, 2 square
    int endCap = 0;
    int join = 0; // 0 round, 1 bevel, 2 miter
    double miterLimit = 3;
    bool noHScale = false;
    bool noVScale = false;
    bool pixelHinting = false;
    bool hasFill = false;
    FillStyle fill;
};

// One edge in twips; a straight edge keeps control == midpoint.
struct Edge {
    QPoint from, control, to;
    bool curve = false;
};

// A run of edges drawn with one pair of fill styles and one line style.
struct ShapePath {
    int fill0 = 0, fill1 = 0, line = 0; // 1-based into the layer's styles, 0 = none
    std::vector<Edge> edges;
};

// Styles introduced together; a shape's records can start new layers.
struct ShapeLayer {
    std::vector<FillStyle> fills;
    std::vector<LineStyle> lines;
    std::vector<ShapePath> paths;
};

struct ShapeData {
    std::vector<ShapeLayer> layers;
    bool nonZeroWinding = false;
};

// Paths built once from ShapeData, drawn many times.
struct BuiltShape {
    struct Fill {
        QPainterPath path;
        FillStyle style;
        // Clipped bitmaps: the part of the image this piece shows (a border row, column or
        // corner pixel stretched outwards); empty for the whole image.
        QRect bitmapPart;
    };
    struct Stroke {
        QPainterPath path;
        LineStyle style;
    };
    struct Layer {
        std::vector<Fill> fills;
        std::vector<Stroke> strokes;
    };
    std::vector<Layer> layers;
    QPainterPath outline; // union of the fill areas, for hit tests and masks
};

struct ButtonRecord {
    int states = 0; // 1 up, 2 over, 4 down, 8 hit
    quint16 characterId = 0;
    int depth = 0;
    Matrix matrix;
    ColorTransform cxform;
    std::vector<Filter> filters;
    BlendMode blendMode = BlendMode::Normal;
};

struct ButtonAction {
    int conditions = 0;
    QByteArray code;
};

enum class CommandType { Place, Remove, Action, StartSound, StreamBlock };

struct SoundInfo {
    bool stop = false;
    bool noMultiple = false;
    int loops = 1;
};

// One display-list or timeline command of a frame.
// Script placed on a clip in the authoring tool: actions run on the clip's events.
struct ClipAction {
    enum Event : quint32 {
        Load = 0x1,
        EnterFrame = 0x2,
        Unload = 0x4,
        MouseMove = 0x8,
        MouseDown = 0x10,
        MouseUp = 0x20,
        KeyDown = 0x40,
        KeyUp = 0x80,
        Data = 0x100,
        Initialize = 0x200,
        Press = 0x400,
        Release = 0x800,
        ReleaseOutside = 0x1000,
        RollOver = 0x2000,
        RollOut = 0x4000,
        DragOver = 0x8000,
        DragOut = 0x10000,
        KeyPress = 0x20000,
        Construct = 0x40000,
    };
    quint32 events = 0;
    int keyCode = 0; // for KeyPress
    QByteArray code;
};

struct FrameCommand {
    CommandType type = CommandType::Place;
    int depth = 0;
    quint16 characterId = 0;   // 0 without hasCharacter: keep the character at the depth
    bool hasCharacter = false; // a place command naming a character, id 0 included
    bool move = false;
    bool hasMatrix = false;
    Matrix matrix;
    bool hasCxform = false;
    ColorTransform cxform;
    int ratio = -1;
    QString name;
    int clipDepth = 0;
    bool hasVisible = false;
    bool visible = true;
    bool hasFilters = false;
    std::vector<Filter> filters;
    bool hasBlendMode = false;
    BlendMode blendMode = BlendMode::Normal;
    bool hasCacheAsBitmap = false;
    bool cacheAsBitmap = false;
    QByteArray data; // action code or sound block
    SoundInfo sound;
    std::vector<ClipAction> clipActions;
};

struct Timeline {
    int frameCount = 1;
    std::vector<std::vector<FrameCommand>> frames;
    QHash<QString, int> labels; // label -> 0-based frame
};

struct StreamSound {
    int format = 0; // 0 raw, 1 ADPCM, 2 MP3, 3 raw LE
    int rate = 44100;
    bool is16Bit = true;
    bool stereo = false;
    int samplesPerBlock = 0;
};

enum class CharacterKind {
    Shape,
    MorphShape,
    Bitmap,
    Font,
    Text,
    EditText,
    Sprite,
    Button,
    Sound,
    Video
};

struct Character {
    explicit Character(CharacterKind k) : kind(k) {}
    virtual ~Character() = default;
    CharacterKind kind;
    quint16 id = 0;
};

struct ShapeCharacter : Character {
    ShapeCharacter() : Character(CharacterKind::Shape) {}
    QRectF bounds;
    ShapeData data;
    std::shared_ptr<const BuiltShape> built;
};

struct MorphFillStyle {
    FillStyle start, end;
};
struct MorphLineStyle {
    LineStyle start, end;
};

struct MorphShapeCharacter : Character {
    MorphShapeCharacter() : Character(CharacterKind::MorphShape) {}
    QRectF startBounds, endBounds;
    std::vector<MorphFillStyle> fills;
    std::vector<MorphLineStyle> lines;
    ShapeData startShape;       // one layer, styles from the lists above
    std::vector<Edge> endEdges; // in the order of the start edges
    bool valid = false;
};

struct BitmapCharacter : Character {
    BitmapCharacter() : Character(CharacterKind::Bitmap) {}
    QImage image; // ARGB32 premultiplied
};

// A video stream embedded in the movie: its frames stay encoded until they are shown.
struct VideoCharacter : Character {
    VideoCharacter() : Character(CharacterKind::Video) {}
    enum Codec { SorensonH263 = 2, ScreenVideo = 3, Vp6 = 4, Vp6Alpha = 5, ScreenVideo2 = 6 };
    int width = 0, height = 0; // pixels
    int codec = 0;
    bool smoothing = false;
    std::vector<QByteArray> frames; // by frame number; an empty entry is a frame never given
    QRectF bounds() const { return QRectF(0, 0, width * 20.0, height * 20.0); }
};

struct Glyph {
    QPainterPath path; // in font units (1024 or 20480 per em)
    double advance = 0;
};

struct FontCharacter : Character {
    FontCharacter() : Character(CharacterKind::Font) {}
    QString name;
    bool bold = false, italic = false;
    double unitsPerEm = 1024;
    double ascent = 0, descent = 0, leading = 0; // font units; 0 when unknown
    std::vector<Glyph> glyphs;
    std::vector<quint16> codes; // character code of each glyph
    bool hasLayout = false;
    int glyphForCode(quint16 code) const;
};

struct TextGlyph {
    int index = 0;
    double advance = 0; // twips
};

struct TextRun {
    quint16 fontId = 0;
    QColor color = Qt::black;
    double x = 0, y = 0, height = 240; // twips
    std::vector<TextGlyph> glyphs;
};

struct TextCharacter : Character {
    TextCharacter() : Character(CharacterKind::Text) {}
    QRectF bounds;
    Matrix matrix;
    std::vector<TextRun> runs;
};

struct EditTextCharacter : Character {
    EditTextCharacter() : Character(CharacterKind::EditText) {}
    QRectF bounds;
    bool wordWrap = false, multiline = false, password = false, readOnly = false;
    bool hasTextColor = false, autoSize = false, noSelect = false, border = false;
    bool html = false, useOutlines = false;
    quint16 fontId = 0;
    QString fontClass;
    double height = 240; // twips
    QColor textColor = Qt::black;
    int maxLength = 0;
    int align = 0; // 0 left, 1 right, 2 centre, 3 justify
    double leftMargin = 0, rightMargin = 0, indent = 0, leading = 0;
    QString variableName;
    QString initialText;
};

struct SpriteCharacter : Character {
    SpriteCharacter() : Character(CharacterKind::Sprite) {}
    Timeline timeline;
};

struct ButtonCharacter : Character {
    ButtonCharacter() : Character(CharacterKind::Button) {}
    bool trackAsMenu = false;
    std::vector<ButtonRecord> records;
    std::vector<ButtonAction> actions;
    ColorTransform cxform; // DefineButtonCxform
    quint16 soundIds[4] = {0, 0, 0, 0};
};

struct SoundCharacter : Character {
    SoundCharacter() : Character(CharacterKind::Sound) {}
    int format = 0;
    int rate = 44100;
    bool is16Bit = true;
    bool stereo = false;
    quint32 sampleCount = 0;
    QByteArray data;
};

// The converted form of a SWF file: everything the player needs, already parsed.
struct Movie {
    int version = 0;
    QRectF frameRect; // twips
    double frameRate = 12;
    QColor background = Qt::white;
    // Calls a script may nest, as the movie's ScriptLimits tag sets it; 0 when it sets none.
    int scriptRecursionLimit = 0;
    QHash<quint16, std::shared_ptr<Character>> characters;
    Timeline timeline;
    std::vector<QByteArray> initActions;
    bool hasStreamSound = false;
    StreamSound streamSound;
    QHash<QString, int> tagCounts;   // tag name -> count, for inspection
    QHash<QString, quint16> exports; // linkage name -> character, for attachMovie
    qint64 byteSize = 0;             // the file's size, as getBytesTotal reports it
    bool isEmpty() const { return timeline.frames.empty() && characters.isEmpty(); }
    const Character *character(quint16 id) const
    {
        auto it = characters.constFind(id);
        return it == characters.constEnd() ? nullptr : it->get();
    }
    const FontCharacter *fontByName(const QString &name, bool bold, bool italic) const;
};

} // namespace velunar::swf
