// The stroked triplex font. The glyphs come from a Hershey .jhf file, one
// glyph per record in code order from 32: a 5-character number, a 3-character
// count of coordinate pairs, then the pairs as characters offset by 'R' (the
// first pair the left and right bounds, " R" lifting the pen); a long record
// runs on over further lines. The code page 437 letters the file has no glyph
// for are composed from its own strokes: a base letter with dots, accents or
// a cedilla, two letters run together, and ß.
#include "platform/stroke_font.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>


namespace {

// Glyph coordinates are held in quarter font units, so that composed parts
// can sit half a unit apart. In font units a capital runs from -12 to the
// baseline at 9, a small letter from -5, descenders down to 16.
constexpr int quarter = 4;
constexpr int cellTop = -24 * quarter;  // the text's top edge: room for accents above the capitals
constexpr int capitalTop = -12 * quarter;
constexpr int smallTop = -5 * quarter;
// Pixels per font unit are size * 2 / 7: a capital, 21 units, is 12 pixels at size 2.
constexpr int quartersPerPixelAtSize1 = 7 * quarter / 2;

struct Point {
    int x, y;  // quarter font units, y down
};

struct Glyph {
    bool present;
    int left, right;                         // bounds: the pen advances by right - left
    std::vector<std::vector<Point>> strokes;  // each a polyline drawn with the pen down
};

struct StrokeFont {
    std::array<Glyph, 256> glyphs;  // by code page 437 code
    bool loaded;                    // the last load succeeded
};

StrokeFont strokeFont{};
std::string fontPath = QUIRLZUG_TRIPLEX_FONT;

int64_t floorDiv(int64_t n, int64_t d) { return n / d - ((n % d != 0) && ((n < 0) != (d < 0))); }

// n / d rounded to the nearest whole number, halves upwards.
int64_t roundDiv(int64_t n, int64_t d) { return floorDiv(2 * n + d, 2 * d); }

// ---- Reading the .jhf file ----

struct Box {
    int left, top, right, bottom;  // ink extent, quarter units
};

Box inkBox(const Glyph& glyph) {
    Box box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const auto& stroke : glyph.strokes) {
        for (const Point& p : stroke) {
            box.left = std::min(box.left, p.x);
            box.right = std::max(box.right, p.x);
            box.top = std::min(box.top, p.y);
            box.bottom = std::max(box.bottom, p.y);
        }
    }
    if (box.left > box.right) box = {0, 0, 0, 0};
    return box;
}

// Bounds for a glyph whose record gives it no width (the file's J): its ink
// with three units either side, as the file's other letters have.
void fitBounds(Glyph& glyph) {
    const Box ink = inkBox(glyph);
    glyph.left = ink.left - 3 * quarter;
    glyph.right = ink.right + 3 * quarter;
}

bool isLineEnd(char ch) { return ch == '\n' || ch == '\r'; }

// A right-aligned number field of spaces and digits; -1 if malformed.
int numberField(std::string_view field) {
    int value = -1;
    for (char ch : field) {
        if (ch >= '0' && ch <= '9') {
            value = (value < 0 ? 0 : value * 10) + (ch - '0');
        } else if (ch != ' ' || value >= 0) {
            return -1;
        }
    }
    return value;
}

// Parses a whole file into glyphs 32 upwards; false if it is malformed or
// holds fewer glyphs than the printable ASCII range.
bool parseJhf(const std::string& data, std::array<Glyph, 256>& glyphs) {
    size_t pos = 0;
    int count = 0;
    for (;;) {
        while (pos < data.size() && isLineEnd(data[pos])) ++pos;
        if (pos == data.size()) break;
        if (data.size() - pos < 8) return false;
        const int number = numberField(std::string_view(data).substr(pos, 5));
        const int pairs = numberField(std::string_view(data).substr(pos + 5, 3));
        if (number < 0 || pairs < 1) return false;
        pos += 8;
        std::string body;
        while (body.size() < size_t(pairs) * 2) {
            if (pos == data.size()) return false;
            const char ch = data[pos++];
            if (isLineEnd(ch)) continue;
            if (ch < ' ' || ch > '~') return false;
            body += ch;
        }
        Glyph glyph{true, (body[0] - 'R') * quarter, (body[1] - 'R') * quarter, {}};
        bool penDown = false;
        for (size_t i = 2; i < body.size(); i += 2) {
            if (body[i] == ' ' && body[i + 1] == 'R') {
                penDown = false;
                continue;
            }
            if (!penDown) glyph.strokes.emplace_back();
            penDown = true;
            glyph.strokes.back().push_back({(body[i] - 'R') * quarter, (body[i + 1] - 'R') * quarter});
        }
        if (glyph.right <= glyph.left && !glyph.strokes.empty()) fitBounds(glyph);
        if (32 + count < 128) glyphs[size_t(32 + count)] = std::move(glyph);
        ++count;
    }
    return count >= 95;
}

// ---- Composed glyphs ----

// Adds the strokes of `part`, scaled by num / den about the part's own origin and moved by (dx, dy).
void addStrokes(Glyph& into, const Glyph& part, int dx, int dy, int num = 1, int den = 1) {
    for (const auto& stroke : part.strokes) {
        std::vector<Point> moved;
        for (const Point& p : stroke) {
            moved.push_back({int(roundDiv(int64_t(p.x) * num, den)) + dx, int(roundDiv(int64_t(p.y) * num, den)) + dy});
        }
        into.strokes.push_back(std::move(moved));
    }
}

// Strokes given in whole font units, for the accents and ß the file lacks.
Glyph strokesInUnits(std::initializer_list<std::initializer_list<Point>> strokes) {
    Glyph glyph{true, 0, 0, {}};
    for (const auto& stroke : strokes) {
        std::vector<Point> points;
        for (const Point& p : stroke) points.push_back({p.x * quarter, p.y * quarter});
        glyph.strokes.push_back(std::move(points));
    }
    return glyph;
}

// The letter without the dot above it (i and j): strokes that lie wholly above the small letters.
Glyph withoutDot(const Glyph& letter) {
    Glyph dotless = letter;
    std::erase_if(dotless.strokes, [](const std::vector<Point>& stroke) {
        return std::all_of(stroke.begin(), stroke.end(), [](const Point& p) { return p.y < smallTop - 2 * quarter; });
    });
    return dotless;
}

enum class Mark { diaeresis, acute, grave, circumflex, ring, tilde, cedilla, slash, doubleBar };

struct Composite {
    uint8_t code;  // code page 437
    char base;     // letter of the font file
    Mark mark;
};

constexpr Composite composites[] = {
    {0x80, 'C', Mark::cedilla},    {0x81, 'u', Mark::diaeresis},  {0x82, 'e', Mark::acute},
    {0x83, 'a', Mark::circumflex}, {0x84, 'a', Mark::diaeresis},  {0x85, 'a', Mark::grave},
    {0x86, 'a', Mark::ring},       {0x87, 'c', Mark::cedilla},    {0x88, 'e', Mark::circumflex},
    {0x89, 'e', Mark::diaeresis},  {0x8A, 'e', Mark::grave},      {0x8B, 'i', Mark::diaeresis},
    {0x8C, 'i', Mark::circumflex}, {0x8D, 'i', Mark::grave},      {0x8E, 'A', Mark::diaeresis},
    {0x8F, 'A', Mark::ring},       {0x90, 'E', Mark::acute},      {0x93, 'o', Mark::circumflex},
    {0x94, 'o', Mark::diaeresis},  {0x95, 'o', Mark::grave},      {0x96, 'u', Mark::circumflex},
    {0x97, 'u', Mark::grave},      {0x98, 'y', Mark::diaeresis},  {0x99, 'O', Mark::diaeresis},
    {0x9A, 'U', Mark::diaeresis},  {0x9B, 'c', Mark::slash},      {0x9D, 'Y', Mark::doubleBar},
    {0xA0, 'a', Mark::acute},      {0xA1, 'i', Mark::acute},      {0xA2, 'o', Mark::acute},
    {0xA3, 'u', Mark::acute},      {0xA4, 'n', Mark::tilde},      {0xA5, 'N', Mark::tilde},
};

// Accent strokes in font units, centred on x = 0 with their lowest point at y = 0.
Glyph accentStrokes(Mark mark) {
    switch (mark) {
        case Mark::acute:
            return strokesInUnits({{{-2, 0}, {1, -4}, {3, -4}, {-2, 0}}, {{-2, 0}, {2, -4}}});
        case Mark::grave:
            return strokesInUnits({{{2, 0}, {-1, -4}, {-3, -4}, {2, 0}}, {{2, 0}, {-2, -4}}});
        case Mark::circumflex:
            return strokesInUnits({{{-4, 0}, {0, -4}, {4, 0}}, {{-3, 0}, {0, -3}, {3, 0}}, {{-1, -4}, {1, -4}}});
        case Mark::ring:
            return strokesInUnits({{{-1, -4}, {1, -4}, {2, -3}, {2, -1}, {1, 0}, {-1, 0}, {-2, -1}, {-2, -3}, {-1, -4}},
                                   {{-1, -3}, {1, -3}}, {{-1, -1}, {1, -1}}});
        default:
            return {};
    }
}

// A letter with a mark above or below it, centred on the letter's ink.
Glyph composeAccented(const std::array<Glyph, 256>& font, const Composite& recipe) {
    const Glyph& letter = font[uint8_t(recipe.base)];
    Glyph glyph = (recipe.base == 'i') ? withoutDot(letter) : letter;
    const Box ink = inkBox(glyph);
    const int centre = (ink.left + ink.right) / 2;
    const bool capital = ink.top <= capitalTop + 2 * quarter;
    const int markBottom = ink.top - 2 * quarter;  // two units of air above the letter
    const Glyph& dot = font['.'];
    const Box dotInk = inkBox(dot);
    switch (recipe.mark) {
        case Mark::diaeresis: {
            const int spread = (capital ? 9 : 8) * quarter / 2;
            const int dotCentre = (dotInk.left + dotInk.right) / 2;
            for (int side : {-1, 1}) addStrokes(glyph, dot, centre + side * spread - dotCentre, markBottom - dotInk.bottom);
            break;
        }
        case Mark::tilde: {
            const Glyph& tilde = font['~'];
            const Box tildeInk = inkBox(tilde);
            addStrokes(glyph, tilde, centre - (tildeInk.left + tildeInk.right) / 4, markBottom - tildeInk.bottom / 2, 1, 2);
            break;
        }
        case Mark::cedilla: {
            const Glyph& comma = font[','];
            const Box commaInk = inkBox(comma);
            addStrokes(glyph, comma, centre - (commaInk.left + commaInk.right) / 2, ink.bottom - commaInk.top - quarter);
            break;
        }
        case Mark::slash:
            addStrokes(glyph, strokesInUnits({{{0, -9}, {0, 13}}, {{1, -9}, {1, 13}}}), centre - quarter / 2, 0);
            break;
        case Mark::doubleBar:
            addStrokes(glyph, strokesInUnits({{{-6, 1}, {6, 1}}, {{-6, 4}, {6, 4}}}), centre, 0);
            break;
        default:
            addStrokes(glyph, accentStrokes(recipe.mark), centre, markBottom);
            break;
    }
    return glyph;
}

// Two letters run together, the second overlapping the first by `overlap` quarter units (æ, Æ).
Glyph composeLigature(const Glyph& first, const Glyph& second, int overlap) {
    Glyph glyph = first;
    const int shift = inkBox(first).right - overlap - inkBox(second).left;
    addStrokes(glyph, second, shift, 0);
    glyph.right = second.right + shift;
    return glyph;
}

// ß: a long stem rising into an arch, a small upper bowl and a larger lower one, in the triplex manner.
Glyph sharpS() {
    Glyph glyph = strokesInUnits({
        {{-5, 9}, {-5, -6}, {-4, -9}, {-2, -11}, {1, -12}, {3, -12}, {6, -11}, {7, -9}, {7, -7}, {6, -5}, {4, -4}, {1, -3}},
        {{-4, 8}, {-4, -7}, {-3, -9}, {-1, -11}, {1, -12}},
        {{-6, 9}, {-6, -6}, {-5, -9}, {-3, -11}, {1, -12}},
        {{5, -11}, {6, -9}, {6, -7}, {5, -5}},
        {{1, -3}, {4, -2}, {6, -1}, {7, 1}, {8, 3}, {8, 5}, {7, 7}, {5, 8}, {3, 9}, {0, 9}, {-1, 8}},
        {{6, 0}, {7, 2}, {7, 6}, {6, 7}},
        {{4, -2}, {5, -1}, {6, 1}, {6, 6}, {5, 8}, {3, 9}},
        {{-9, 9}, {-2, 9}},
        {{-6, 8}, {-8, 9}},
        {{-6, 7}, {-7, 9}},
        {{-4, 7}, {-3, 9}},
    });
    glyph.left = -10 * quarter;
    glyph.right = 10 * quarter;
    return glyph;
}

// °: the ring alone, at the height of the capitals.
Glyph degreeSign() {
    Glyph glyph{true, -5 * quarter, 5 * quarter, {}};
    addStrokes(glyph, accentStrokes(Mark::ring), 0, capitalTop + 4 * quarter);
    return glyph;
}

void addComposedGlyphs(std::array<Glyph, 256>& font) {
    for (const Composite& recipe : composites) {
        if (font[uint8_t(recipe.base)].present) font[recipe.code] = composeAccented(font, recipe);
    }
    font[0x91] = composeLigature(font['a'], font['e'], 3 * quarter);
    font[0x92] = composeLigature(font['A'], font['E'], 8 * quarter);
    font[0xE1] = sharpS();
    font[0xF8] = degreeSign();
}

// ---- Drawing ----

int clampToInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN / 2, INT_MAX / 2)); }

// Quarter font units to pixels at `size`.
int64_t scaled(int64_t quarters, int size) { return roundDiv(quarters * size, quartersPerPixelAtSize1); }

const Glyph* glyphFor(uint8_t code) {
    const Glyph& glyph = strokeFont.glyphs[code];
    return glyph.present ? &glyph : nullptr;
}

int advanceOf(uint8_t code) {
    const Glyph* glyph = glyphFor(code);
    if (glyph == nullptr) glyph = glyphFor(' ');
    return glyph == nullptr ? 16 * quarter : glyph->right - glyph->left;
}

}  // namespace

void setStrokeFontPath(const char* path) { fontPath = path != nullptr ? path : QUIRLZUG_TRIPLEX_FONT; }

const char* installedStrokeFontPath() { return QUIRLZUG_TRIPLEX_FONT; }

const char* strokeFontPath() { return fontPath.c_str(); }

bool loadStrokeFont() {
    strokeFont.glyphs = {};
    strokeFont.loaded = false;
    std::ifstream file(fontPath, std::ios::binary);
    if (!file) return false;
    std::ostringstream contents;
    contents << file.rdbuf();
    if (!file.good() && !file.eof()) return false;
    std::array<Glyph, 256> glyphs{};
    if (!parseJhf(contents.str(), glyphs)) return false;
    addComposedGlyphs(glyphs);
    strokeFont.glyphs = std::move(glyphs);
    strokeFont.loaded = true;
    return true;
}

bool strokeFontLoaded() { return strokeFont.loaded; }

void drawStrokeText(int x, int y, std::string_view text, int size, StrokeSegment segment) {
    int64_t pen = 0;  // quarter units from x
    for (char ch : text) {
        const uint8_t code = uint8_t(ch);
        if (const Glyph* glyph = glyphFor(code)) {
            for (const auto& stroke : glyph->strokes) {
                auto at = [&](const Point& p) {
                    return Point{clampToInt(x + scaled(pen + p.x - glyph->left, size)),
                                 clampToInt(y + scaled(p.y - cellTop, size))};
                };
                Point from = at(stroke.front());
                if (stroke.size() == 1) segment(from.x, from.y, from.x, from.y);
                for (size_t i = 1; i < stroke.size(); ++i) {
                    const Point to = at(stroke[i]);
                    segment(from.x, from.y, to.x, to.y);
                    from = to;
                }
            }
        }
        pen += advanceOf(code);
    }
}

int strokeTextWidth(std::string_view text, int size) {
    int64_t pen = 0;
    for (char ch : text) pen += advanceOf(uint8_t(ch));
    return clampToInt(scaled(pen, size));
}
