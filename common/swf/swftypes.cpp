/*
 * Applies colour transforms to QColor values and to premultiplied pixels, and composes two
 * transforms into one. Also looks up a glyph by its character code and a font by its name and
 * style.
 */
#include "swftypes.h"

#include <algorithm>
#include <cmath>

namespace velunar::swf {

static int clampChannel(double v)
{
    // Clamps to 0..255 and then truncates: 254.7 becomes 254, and -3 becomes 0.
    return int(std::clamp(v, 0.0, 255.0));
}

QColor ColorTransform::apply(const QColor &c) const
{
    if (isIdentity())
        return c;
    return QColor(clampChannel(c.red() * rm + ra), clampChannel(c.green() * gm + ga),
                  clampChannel(c.blue() * bm + ba), clampChannel(c.alpha() * am + aa));
}

QRgb ColorTransform::applyRgb(QRgb premultiplied) const
{
    // Multipliers and offsets act on straight colour, so the pixel is unpremultiplied first and
    // premultiplied again afterwards.
    const QRgb c = qUnpremultiply(premultiplied);
    return qPremultiply(qRgba(clampChannel(qRed(c) * rm + ra), clampChannel(qGreen(c) * gm + ga),
                              clampChannel(qBlue(c) * bm + ba), clampChannel(qAlpha(c) * am + aa)));
}

ColorTransform ColorTransform::operator*(const ColorTransform &inner) const
{
    // (inner then this): c' = (c * im + ia) * m + a
    ColorTransform r;
    // Example: inner rm 0.5, ra 10 and outer rm 2, ra 20 give rm 1, ra 40, since (c*0.5+10)*2+20 =
    // c+40.
    r.rm = inner.rm * rm;
    r.gm = inner.gm * gm;
    r.bm = inner.bm * bm;
    r.am = inner.am * am;
    r.ra = inner.ra * rm + ra;
    r.ga = inner.ga * gm + ga;
    r.ba = inner.ba * bm + ba;
    r.aa = inner.aa * am + aa;
    return r;
}

int FontCharacter::glyphForCode(quint16 code) const
{
    // Linear search: the first glyph with the code wins, and -1 when no glyph has it.
    for (size_t i = 0; i < codes.size(); ++i)
        if (codes[i] == code)
            return int(i);
    return -1;
}

const FontCharacter *Movie::fontByName(const QString &name, bool bold, bool italic) const
{
    const FontCharacter *fallback = nullptr;
    // Fonts without glyphs never match. An exact bold and italic match returns at once; otherwise
    // the first name match met is kept, in the hash's order, which need not follow character ids.
    for (const auto &c : characters) {
        if (c->kind != CharacterKind::Font)
            continue;
        const auto *f = static_cast<const FontCharacter *>(c.get());
        if (f->name.compare(name, Qt::CaseInsensitive) != 0 || f->glyphs.empty())
            continue;
        if (f->bold == bold && f->italic == italic)
            return f;
        if (!fallback)
            fallback = f;
    }
    return fallback;
}

} // namespace velunar::swf
