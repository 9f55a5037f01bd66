// What scripts see of display objects: the underscore properties, children by name, text
// fields' members, and the methods of MovieClip, TextField and Button.
#include "avm1.h"

#include "avm1builtins.h"
#include "avm1frame.h"
#include "scriptmemory.h"
#include "swfplayer.h"

#include <QRegularExpression>

#include <cmath>

namespace velunar::swf {

namespace {

// A name's position here is the index that getProperty and setProperty switch on, so _x is 0 and
// _ymouse is 21.
const char *const propertyNames[] = {
    "_x",           "_y",           "_xscale",       "_yscale",       "_currentframe",
    "_totalframes", "_alpha",       "_visible",      "_width",        "_height",
    "_rotation",    "_target",      "_framesloaded", "_name",         "_droptarget",
    "_url",         "_highquality", "_focusrect",    "_soundbuftime", "_quality",
    "_xmouse",      "_ymouse"};

// Matching ignores case, so "_X" also gives 0. Names not in the table give -1.
int propertyIndex(const QString &name)
{
    for (int i = 0; i < int(std::size(propertyNames)); ++i)
        if (name.compare(QLatin1String(propertyNames[i]), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// <br> and </p> become carriage returns before every other tag is deleted. Entities are then
// decoded with &amp; last, so "&amp;lt;" ends as "&lt;". One trailing return, as left by a final
// </p>, is dropped.
QString stripHtml(QString s)
{
    s.replace(QRegularExpression(QStringLiteral("<br\\s*/?>|</p>"),
                                 QRegularExpression::CaseInsensitiveOption),
              QStringLiteral("\r"));
    s.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&apos;"), QLatin1String("'"));
    s.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    if (s.endsWith(QLatin1Char('\r')))
        s.chop(1);
    return s;
}

QColor colorFromNumber(double v)
{
    // Keeps the low 24 bits of the toInt32 value as red, green and blue, so 0xFF8000 gives
    // (255,128,0).
    const quint32 n = quint32(toInt32(v));
    return QColor((n >> 16) & 0xff, (n >> 8) & 0xff, n & 0xff);
}

double numberFromColor(const QColor &c)
{
    // Packs 0xRRGGBB, the inverse of colorFromNumber.
    return double((c.red() << 16) | (c.green() << 8) | c.blue());
}

// Rounds a property to the twentieth of a pixel the display list keeps.
double twips(double pixels)
{
    // 10.03 pixels gives 200.6, which rounds to 201.
    return std::round(pixels * 20);
}

} // namespace

Avm1Value Avm1::getProperty(DisplayObject &o, int index)
{
    // Translation is stored in twips, so it is divided by 20. Scales are column lengths as
    // percentages, so a=0.5, b=0 gives 50.
    const Matrix &m = o.matrix;
    switch (index) {
    case 0:
        return Avm1Value::fromNumber(m.tx / 20.0);
    case 1:
        return Avm1Value::fromNumber(m.ty / 20.0);
    case 2:
        return Avm1Value::fromNumber(std::hypot(m.a, m.b) * 100);
    case 3:
        return Avm1Value::fromNumber(std::hypot(m.c, m.d) * 100);
    case 4:
        // Frames are stored zero-based and reported one-based. Non-clips report 1.
        return Avm1Value::fromNumber(o.isClip() ? o.currentFrame + 1 : 1);
    case 5:
    case 12:
        return Avm1Value::fromNumber(o.frameCount());
    case 6:
        // The alpha multiplier, stored as 0 to 1, is reported as a percentage.
        return Avm1Value::fromNumber(o.cxform.am * 100);
    case 7:
        return Avm1Value::fromBool(o.visible);
    case 8:
        // Bounds are taken in the parent's space, so scale and rotation count toward width and
        // height.
        return Avm1Value::fromNumber(m_player.boundsIn(o, o.parent).width() / 20.0);
    case 9:
        return Avm1Value::fromNumber(m_player.boundsIn(o, o.parent).height() / 20.0);
    case 10: {
        // Rotation of the first column in degrees, within -180 to 180.
        const double r = std::atan2(m.b, m.a) * 180 / M_PI;
        return Avm1Value::fromNumber(r);
    }
    case 11:
        return madeString(targetPath(o, true));
    case 13:
        return Avm1Value::fromString(o.name);
    case 14: {
        DisplayObject *drop = m_player.dropTarget();
        // With no drop target, the result is an empty string.
        return drop ? madeString(targetPath(*drop, true)) : Avm1Value::fromString(QString());
    }
    case 15:
        return Avm1Value::fromString(m_player.movieUrl());
    case 16:
        // Cases 16 to 19 report fixed values, and setProperty ignores them.
        return Avm1Value::fromNumber(1);
    case 17:
        return Avm1Value::fromNumber(1);
    case 18:
        return Avm1Value::fromNumber(5);
    case 19:
        return Avm1Value::fromString(QStringLiteral("HIGH"));
    case 20:
    case 21: {
        // The mouse point is mapped through the inverse world transform into this object's space,
        // then rounded to whole pixels.
        const QPointF p = m_player.worldTransform(o).inverted().map(m_player.mousePosition());
        return Avm1Value::fromNumber(std::round(index == 20 ? p.x() / 20 : p.y() / 20));
    }
    default:
        return {};
    }
}

void Avm1::setProperty(DisplayObject &o, int index, const Avm1Value &value)
{
    // _name and _visible skip the numeric path. For _visible, a string is true only when it
    // converts to a non-zero number, so "false" and "abc" both hide the object.
    if (index == 13) {
        o.name = toString(value);
        return;
    }
    if (index == 7) {
        o.visible = value.type == Avm1Value::String
                        ? toNumber(value) != 0 && !std::isnan(toNumber(value))
                        : toBool(value);
        return;
    }
    const double v = toNumber(value);
    Matrix &m = o.matrix;
    // A NaN value leaves every numeric property unchanged.
    if (std::isnan(v))
        return;
    switch (index) {
    case 0:
        m.tx = twips(v);
        break;
    case 1:
        m.ty = twips(v);
        break;
    case 2:
    case 3:
    case 10: {
        // The matrix is split into x scale, y scale, rotation and skew, and one part is replaced
        // before rebuilding. At 90 degrees with scale 1 (a=0, b=1), setting _xscale to 200 gives
        // a=0, b=2.
        double sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
        double rot = std::atan2(m.b, m.a);
        double skew = std::atan2(-m.c, m.d) - rot;
        if (index == 2)
            sx = v / 100;
        else if (index == 3)
            sy = v / 100;
        else {
            // Degrees are wrapped into -180 to 180, so 270 gives -90 and -200 gives 160.
            double deg = std::fmod(v, 360.0);
            if (deg > 180)
                deg -= 360;
            else if (deg < -180)
                deg += 360;
            rot = deg * M_PI / 180;
        }
        m.a = sx * std::cos(rot);
        m.b = sx * std::sin(rot);
        m.c = -sy * std::sin(rot + skew);
        m.d = sy * std::cos(rot + skew);
        break;
    }
    case 6:
        o.cxform.am = v / 100;
        break;
    case 8:
    case 9: {
        const QRectF b = m_player.boundsIn(o, &o);
        const double size = index == 8 ? b.width() : b.height();
        // Empty bounds make the object ignore _width and _height, which avoids dividing by zero.
        if (size <= 0)
            break;
        // The requested pixels in twips are divided by the local size, so 100 pixels on a
        // 1000-twip-wide object gives 2.
        const double scale = v * 20 / size;
        if (index == 8) {
            m.a = scale * (m.a >= 0 ? 1 : -1) * std::fabs(std::cos(std::atan2(m.b, m.a)));
        } else {
            m.d = scale;
        }
        break;
    }
    default:
        break;
    }
}

Avm1Value Avm1::getDisplayMember(DisplayObject &o, const QString &name, bool *found)
{
    *found = true;
    // Underscore names try the table first, then _parent, _root or _level0, _global and _lockroot,
    // all ignoring case.
    if (name.startsWith(QLatin1Char('_'))) {
        const int index = propertyIndex(name);
        if (index >= 0)
            return getProperty(o, index);
        if (name.compare(QLatin1String("_parent"), Qt::CaseInsensitive) == 0)
            return o.parent ? displayValue(o.parent) : Avm1Value();
        if (name.compare(QLatin1String("_root"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("_level0"), Qt::CaseInsensitive) == 0)
            return displayValue(&m_player.root());
        if (name.compare(QLatin1String("_global"), Qt::CaseInsensitive) == 0)
            return Avm1Value::fromObject(m_global);
        if (name.compare(QLatin1String("_lockroot"), Qt::CaseInsensitive) == 0)
            return Avm1Value::fromBool(false);
    }
    // A named child whose instance name matches is returned, and it takes precedence over every
    // name below. From version 7 the match is case-sensitive; before that it ignores case. Unnamed
    // children never match.
    if (DisplayObject *child = [&]() -> DisplayObject * {
            const Qt::CaseSensitivity cs = m_version >= 7 ? Qt::CaseSensitive : Qt::CaseInsensitive;
            for (auto &[depth, c] : o.children)
                if (!c->name.isEmpty() && c->name.compare(name, cs) == 0)
                    return c.get();
            return nullptr;
        }())
        return displayValue(child);
    // Text-field members match exact, case-sensitive names.
    if (TextFieldState *t = o.textField.get()) {
        if (name == QLatin1String("text"))
            return t->html ? madeString(stripHtml(t->text)) : Avm1Value::fromString(t->text);
        if (name == QLatin1String("htmlText"))
            return Avm1Value::fromString(t->text);
        if (name == QLatin1String("html"))
            return Avm1Value::fromBool(t->html);
        // Counts the visible characters, so tags are stripped first on HTML fields.
        if (name == QLatin1String("length"))
            return Avm1Value::fromNumber(t->html ? stripHtml(t->text).size() : t->text.size());
        if (name == QLatin1String("border"))
            return Avm1Value::fromBool(t->border);
        if (name == QLatin1String("background"))
            return Avm1Value::fromBool(t->background);
        if (name == QLatin1String("borderColor"))
            return Avm1Value::fromNumber(numberFromColor(t->borderColor));
        if (name == QLatin1String("backgroundColor"))
            return Avm1Value::fromNumber(numberFromColor(t->backgroundColor));
        if (name == QLatin1String("textColor"))
            return Avm1Value::fromNumber(numberFromColor(t->textColor));
        if (name == QLatin1String("multiline"))
            return Avm1Value::fromBool(t->multiline);
        if (name == QLatin1String("wordWrap"))
            return Avm1Value::fromBool(t->wordWrap);
        if (name == QLatin1String("embedFonts"))
            return Avm1Value::fromBool(t->embedFonts);
        if (name == QLatin1String("password"))
            return Avm1Value::fromBool(t->password);
        if (name == QLatin1String("variable"))
            return t->variable.isEmpty() ? Avm1Value::null() : Avm1Value::fromString(t->variable);
        if (name == QLatin1String("type"))
            return Avm1Value::fromString(t->input ? QStringLiteral("input")
                                                  : QStringLiteral("dynamic"));
        if (name == QLatin1String("maxChars"))
            return t->maxChars > 0 ? Avm1Value::fromNumber(t->maxChars) : Avm1Value::null();
        if (name == QLatin1String("scroll"))
            return Avm1Value::fromNumber(t->scroll);
        if (name == QLatin1String("selectable"))
            return Avm1Value::fromBool(t->selectable);
    }
    if (name == QLatin1String("opaqueBackground"))
        return o.opaqueBackground ? Avm1Value::fromNumber(numberFromColor(*o.opaqueBackground))
                                  : Avm1Value::null();
    // enabled is a display member only for objects that are not text fields.
    if (name == QLatin1String("enabled") && !o.textField)
        return Avm1Value::fromBool(o.enabled);
    // Names not handled above go to getDisplayLook. If it declines too, found is cleared and
    // undefined is returned.
    if (Avm1Value look; builtins::getDisplayLook(*this, o, name, &look))
        return look;
    *found = false;
    return {};
}

bool Avm1::setDisplayMember(DisplayObject &o, const QString &name, const Avm1Value &value)
{
    if (name.startsWith(QLatin1Char('_'))) {
        const int index = propertyIndex(name);
        if (index >= 0) {
            setProperty(o, index, value);
            return true;
        }
    }
    if (TextFieldState *t = o.textField.get()) {
        auto flag = [&](bool &field) {
            field = toBool(value);
            return true;
        };
        auto color = [&](QColor &field) {
            field = colorFromNumber(toNumber(value));
            return true;
        };
        // Setting text also turns html off, so the stored text reads back unchanged. textChanged
        // tells the player the text has changed.
        if (name == QLatin1String("text")) {
            t->text = toString(value);
            t->html = false;
            m_player.textChanged(o);
            return true;
        }
        if (name == QLatin1String("htmlText")) {
            // On a non-HTML field, htmlText is stored with its tags stripped. On an HTML field it
            // is kept as given.
            t->text = toString(value);
            if (!t->html)
                t->text = stripHtml(t->text);
            m_player.textChanged(o);
            return true;
        }
        if (name == QLatin1String("html"))
            return flag(t->html);
        if (name == QLatin1String("border"))
            return flag(t->border);
        if (name == QLatin1String("background"))
            return flag(t->background);
        if (name == QLatin1String("borderColor"))
            return color(t->borderColor);
        if (name == QLatin1String("backgroundColor"))
            return color(t->backgroundColor);
        if (name == QLatin1String("textColor"))
            return color(t->textColor);
        if (name == QLatin1String("multiline"))
            return flag(t->multiline);
        if (name == QLatin1String("wordWrap"))
            return flag(t->wordWrap);
        if (name == QLatin1String("embedFonts"))
            return flag(t->embedFonts);
        if (name == QLatin1String("password"))
            return flag(t->password);
        if (name == QLatin1String("selectable"))
            return flag(t->selectable);
        if (name == QLatin1String("variable")) {
            // null or undefined clears the variable.
            t->variable = value.isNullish() ? QString() : toString(value);
            return true;
        }
        if (name == QLatin1String("type")) {
            const QString type = toString(value);
            // Values other than "input" and "dynamic" are ignored but still reported as handled.
            if (type == QLatin1String("input") || type == QLatin1String("dynamic"))
                t->input = type == QLatin1String("input");
            return true;
        }
        if (name == QLatin1String("maxChars")) {
            // Clamped to at least 0. Nullish gives 0, which reads back as null.
            t->maxChars = value.isNullish() ? 0 : qMax(0, toInt32(toNumber(value)));
            return true;
        }
        if (name == QLatin1String("scroll")) {
            // Clamped to at least 1.
            t->scroll = qMax(1, toInt32(toNumber(value)));
            return true;
        }
    }
    if (name == QLatin1String("opaqueBackground")) {
        // null or undefined removes the colour. Any other value is converted as 0xRRGGBB.
        if (value.isNullish())
            o.opaqueBackground.reset();
        else
            o.opaqueBackground = colorFromNumber(toNumber(value));
        return true;
    }
    if (name == QLatin1String("enabled") && !o.textField) {
        o.enabled = toBool(value);
        return false; // kept as a variable too
    }
    // Every other name goes to setDisplayLook, whose result says whether it was handled.
    return builtins::setDisplayLook(*this, o, name, value);
}

} // namespace velunar::swf
