#pragma once

#include "swftypes.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace velunar::swf {

// Limits on what a file may declare; beyond them the file is refused or the part dropped, so a
// hostile file cannot make the engine allocate without bound.
namespace limits {
inline constexpr qsizetype maxMovieBytes = 64 * 1024 * 1024; // after decompression
inline constexpr int maxFrames = 16000;                      // per timeline
inline constexpr int maxCommands = 1000000; // display-list commands in a whole movie
inline constexpr int maxBitmapSide = 8192;
inline constexpr qint64 maxBitmapPixels = 4096LL * 4096LL;
inline constexpr qint64 maxTotalBitmapPixels = 64LL * 1024 * 1024;
inline constexpr int maxGlyphs = 65535;
inline constexpr qsizetype maxGlyphBytes = 8 * 1024 * 1024; // glyph outlines read per font
// Embedded video: streams of at most this many pixels a side, frames numbered below this.
inline constexpr int maxVideoSide = 4096;
inline constexpr int maxVideoFrames = 16000;
} // namespace limits

struct ConversionResult {
    std::shared_ptr<const Movie> movie; // null on failure
    QString error;                      // empty on success
};

// Turns the bytes of a SWF file into a Movie. Never throws; a file that is not a SWF, that is
// damaged or that exceeds the limits gives an error text.
class SwfParser {
public:
    static ConversionResult parse(const QByteArray &bytes);
    // Decompresses the body and returns the whole uncompressed file ("FWS" form), or an error.
    static QByteArray uncompressed(const QByteArray &bytes, QString *error);
    static QString tagName(int code);

private:
    explicit SwfParser(Movie &movie) : m_movie(movie) {}
    bool parseTags(class SwfReader &r, Timeline &timeline, bool inSprite, QString *error);
    void parseDefinition(int code, SwfReader &r);
    bool parseControl(int code, SwfReader &r, Timeline &timeline, std::vector<FrameCommand> &frame,
                      bool inSprite);

    void defineShape(int code, SwfReader &r);
    void defineMorphShape(int code, SwfReader &r);
    void defineBitmapJpeg(int code, SwfReader &r);
    void defineBitmapLossless(int code, SwfReader &r);
    void defineFont(int code, SwfReader &r);
    void defineFontInfo(int code, SwfReader &r);
    void defineText(int code, SwfReader &r);
    void defineEditText(SwfReader &r);
    void defineSprite(SwfReader &r);
    void defineVideoStream(SwfReader &r);
    void videoFrame(SwfReader &r);
    void defineButton(int code, SwfReader &r);
    void defineSound(SwfReader &r);
    void addCharacter(quint16 id, std::shared_ptr<Character> c);
    bool takeBitmapBudget(qint64 pixels);

    Movie &m_movie;
    QByteArray m_jpegTables;
    int m_commandCount = 0;
    qint64 m_bitmapPixels = 0;
    bool m_sawEnd = false;
};

// Field readers shared with the tests' writer round trips.
QRectF readRect(SwfReader &r);
Matrix readMatrix(SwfReader &r);
ColorTransform readCxform(SwfReader &r, bool withAlpha);
QColor readRgb(SwfReader &r);
QColor readRgba(SwfReader &r);
// Reads SHAPE records (after the fill/line bit counts) into layer paths.
bool readShapeRecords(SwfReader &r, int shapeVersion, ShapeData &shape, bool withStyles);

} // namespace velunar::swf
