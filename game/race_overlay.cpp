// The overlay is drawn at the surface's own resolution, in the palette's
// colours and the race's stroked font, so it looks like part of the game. At
// the start it keeps clear of the start pixels (and the pixels around them),
// places each name where it covers no arrow, pixel, other name or the key
// table, and puts the key table at the bottom or the top of the arena,
// wherever fewer worms start.
#include "game/race_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "game/options.h"
#include "platform/colours.h"
#include "platform/graphics.h"
#include "platform/stroke_font.h"
#include "race/arena.h"
#include "race/player_keys.h"
#include "race/real48.h"
#include "race/worms.h"
#include "state/settings.h"

RaceOverlay raceOverlay{};

void showRaceOverlay(OverlayScene scene, double millisLeft) {
    if (gameOptions.classic) scene = OverlayScene::none;
    int countdown = 0;
    if (scene == OverlayScene::start) {
        const int seconds = int(std::ceil(millisLeft / 1000.0));
        if (seconds >= 1 && seconds <= countdownSeconds) countdown = seconds;
    }
    if (scene == raceOverlay.scene && countdown == raceOverlay.countdown) return;
    raceOverlay.scene = scene;
    raceOverlay.countdown = countdown;
    ++raceOverlay.version;
}

void raceOverlayNote(const std::string& note) {
    if (note == raceOverlay.note) return;
    raceOverlay.note = note;
    ++raceOverlay.version;
}

void raceOverlayYou(int worm) {
    if (worm == raceOverlay.you) return;
    raceOverlay.you = worm;
    ++raceOverlay.version;
}

namespace {

constexpr int textSize = 2;      // capitals 12 pixels tall
constexpr int rowHeight = 18;    // between two rows of the key table
constexpr int columnGap = 16;    // between two columns of the key table
constexpr int nameWidthMax = 200;

// A rectangle of pixels, edges included.
struct Box {
    int left, top, right, bottom;
};

constexpr Box arena{arenaLeft + 1, arenaTop + 1, arenaRight - 1, arenaBottom - 1};  // inside the border

bool overlaps(const Box& a, const Box& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}
bool contains(const Box& box, int x, int y) {
    return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
}
bool inside(const Box& inner, const Box& outer) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}
Box grown(const Box& box, int by) { return {box.left - by, box.top - by, box.right + by, box.bottom + by}; }
Box moved(const Box& box, int dx, int dy) { return {box.left + dx, box.top + dy, box.right + dx, box.bottom + dy}; }

struct Point {
    int x, y;
};

// ---- Painting into the window's copy of the picture ----

struct Canvas {
    uint8_t* texels;     // the window's picture, 0xAARRGGBB
    int pitch;           // bytes a row
    uint32_t colour;     // what plot paints
    bool spareStarts;    // the start pixels and their neighbours stay as they are
    Point starts[wormCount];  // the start pixels
};
Canvas canvas;

uint32_t argb(uint8_t colour) { return 0xFF000000u | vgaPalette[colour & 15]; }

uint32_t* pixelAt(int x, int y) {
    return reinterpret_cast<uint32_t*>(canvas.texels + std::ptrdiff_t(y) * canvas.pitch) + x;
}

bool nearStart(int x, int y) {
    for (const Point& p : canvas.starts)
        if (std::abs(x - p.x) <= 1 && std::abs(y - p.y) <= 1) return true;
    return false;
}

void plot(int x, int y) {
    if (!contains(arena, x, y) || (canvas.spareStarts && nearStart(x, y))) return;
    *pixelAt(x, y) = canvas.colour;
}

// Every pixel of a line, both ends included.
template <typename Pixel>
void eachLinePixel(int x1, int y1, int x2, int y2, Pixel pixel) {
    const int dx = std::abs(x2 - x1);
    const int dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1;
    const int sy = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        pixel(x1, y1);
        if (x1 == x2 && y1 == y2) return;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x1 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y1 += sy;
        }
    }
}

void paintSegment(int x1, int y1, int x2, int y2) { eachLinePixel(x1, y1, x2, y2, plot); }

// Darkens a rectangle to a quarter of its brightness.
void dim(const Box& box) {
    for (int y = std::max(box.top, arena.top); y <= std::min(box.bottom, arena.bottom); ++y)
        for (int x = std::max(box.left, arena.left); x <= std::min(box.right, arena.right); ++x) {
            uint32_t& p = *pixelAt(x, y);
            p = 0xFF000000u | ((p >> 2) & 0x3F3F3Fu);
        }
}

void frame(const Box& box) {
    paintSegment(box.left, box.top, box.right, box.top);
    paintSegment(box.left, box.bottom, box.right, box.bottom);
    paintSegment(box.left, box.top, box.left, box.bottom);
    paintSegment(box.right, box.top, box.right, box.bottom);
}

// ---- Text ----

// Text in one colour; a row of them is drawn one after the other.
struct Run {
    std::string text;  // code page 437
    uint8_t colour;
};
using Runs = std::vector<Run>;

Box measured;
bool measuredAny;

void measureSegment(int x1, int y1, int x2, int y2) {
    if (!measuredAny) measured = {x1, y1, x1, y1};
    measuredAny = true;
    measured = {std::min({measured.left, x1, x2}), std::min({measured.top, y1, y2}),
                std::max({measured.right, x1, x2}), std::max({measured.bottom, y1, y2})};
}

int runsWidth(const Runs& runs, int size) {
    int width = 0;
    for (const Run& run : runs) width += strokeTextWidth(run.text, size);
    return width;
}

// The pixels the runs cover when drawn from (x, y); an empty box at (x, y) for no ink.
Box runsInk(const Runs& runs, int x, int y, int size) {
    measuredAny = false;
    for (const Run& run : runs) {
        drawStrokeText(x, y, run.text, size, measureSegment);
        x += strokeTextWidth(run.text, size);
    }
    return measuredAny ? measured : Box{x, y, x - 1, y - 1};
}

void paintRuns(const Runs& runs, int x, int y, int size) {
    for (const Run& run : runs) {
        canvas.colour = argb(run.colour);
        drawStrokeText(x, y, run.text, size, paintSegment);
        x += strokeTextWidth(run.text, size);
    }
}

// Runs placed by the top-left corner of their ink.
struct PlacedRuns {
    Runs runs;
    int size;
    int x, y;  // where drawStrokeText starts
    Box ink;   // what they cover there
};

PlacedRuns placeRuns(Runs runs, int size) {
    PlacedRuns placed{std::move(runs), size, 0, 0, {}};
    placed.ink = runsInk(placed.runs, 0, 0, size);
    return placed;
}

void moveInkTo(PlacedRuns& placed, int left, int top) {
    const int dx = left - placed.ink.left;
    const int dy = top - placed.ink.top;
    placed.x += dx;
    placed.y += dy;
    placed.ink = moved(placed.ink, dx, dy);
}

void paint(const PlacedRuns& placed) { paintRuns(placed.runs, placed.x, placed.y, placed.size); }

// Strokes two pixels wide, for large text.
void paintBold(const PlacedRuns& placed) {
    for (const Point d : {Point{0, 0}, Point{1, 0}, Point{0, 1}, Point{1, 1}})
        paintRuns(placed.runs, placed.x + d.x, placed.y + d.y, placed.size);
}

// The text, cut to fit `width` pixels at `size` with ".." at the end.
std::string fitted(std::string text, int size, int width) {
    if (strokeTextWidth(text, size) <= width) return text;
    while (!text.empty() && strokeTextWidth(text + "..", size) > width) text.pop_back();
    return text + "..";
}

// ---- The start: names, headings, keys, countdown ----

// A ring around a start pixel and an arrow out of it along the heading.
struct Marker {
    std::vector<Point> pixels;  // every pixel it covers
};

constexpr int ringRadius = 4;

Marker startMarker(Point start, uint16_t heading) {
    Marker marker;
    const auto collect = [&](int x, int y) { marker.pixels.push_back({x, y}); };
    // The ring: a circle drawn by the midpoint method, eight octants at a time.
    for (int x = 0, y = ringRadius, d = 1 - ringRadius; x <= y; ++x) {
        for (const Point p : {Point{x, y}, Point{y, x}, Point{-x, y}, Point{-y, x}, Point{x, -y}, Point{y, -x},
                              Point{-x, -y}, Point{-y, -x}})
            collect(start.x + p.x, start.y + p.y);
        if (d < 0) {
            d += 2 * x + 3;
        } else {
            d += 2 * (x - y) + 5;
            --y;
        }
    }
    const double angle = double(heading % 360) * std::numbers::pi / 180.0;
    const auto at = [&](Point from, double along, double a) {
        return Point{int(std::lround(from.x + along * std::sin(a))), int(std::lround(from.y - along * std::cos(a)))};
    };
    const Point tail = at(start, ringRadius + 2, angle);
    const Point tip = at(start, ringRadius + 14, angle);  // inside the arena from every start pixel
    eachLinePixel(tail.x, tail.y, tip.x, tip.y, collect);
    for (const double turn : {0.45, -0.45}) {
        const Point barb = at(tip, 6, angle + std::numbers::pi + turn);
        eachLinePixel(tip.x, tip.y, barb.x, barb.y, collect);
    }
    return marker;
}

void paint(const Marker& marker, uint8_t colour) {
    canvas.colour = argb(colour);
    for (const Point& p : marker.pixels) plot(p.x, p.y);
}

// The players' keys as a table, one row each, and the window's keys below.
std::vector<PlacedRuns> keyTable() {
    static const char* const actions[4] = {" lenken", " schneller", " langsamer", " Schild"};
    std::string keys[2][4];
    for (int p = 0; p < 2; ++p) {
        const PlayerKeys& own = playerKeys[p + 1];
        keys[p][0] = std::string{char(own.left), '/', char(own.right)};
        keys[p][1] = std::string(1, char(own.faster));
        keys[p][2] = std::string(1, char(own.slower));
        keys[p][3] = std::string(1, char(own.shield));
    }
    int widths[4];
    int keysWidth = 0;
    for (int c = 0; c < 4; ++c) {
        widths[c] = 0;
        for (const auto& row : keys)
            widths[c] =
                std::max(widths[c], runsWidth({{row[c], colourWhite}, {actions[c], colourLightGrey}}, textSize));
        keysWidth += columnGap + widths[c];
    }
    // The names get what the arena leaves of its width, up to nameWidthMax.
    const int nameRoom = std::min(nameWidthMax, arena.right - arena.left - 8 - keysWidth);
    std::string names[2];
    int nameWidth = 0;
    for (int p = 0; p < 2; ++p) {
        names[p] = gameSettings.playerName[p + 1].empty() ? "Spieler " + std::to_string(p + 1)
                                                          : fitted(gameSettings.playerName[p + 1], textSize, nameRoom);
        nameWidth = std::max(nameWidth, strokeTextWidth(names[p], textSize));
    }
    int columnX[5] = {0, nameWidth + columnGap};
    for (int c = 1; c < 4; ++c) columnX[c + 1] = columnX[c] + widths[c - 1] + columnGap;
    std::vector<PlacedRuns> rows;
    for (int p = 0; p < 2; ++p) {
        for (int c = 0; c <= 4; ++c) {
            Runs runs = c == 0 ? Runs{{names[p], wormColourOf(p + 1)}}
                               : Runs{{keys[p][c - 1], colourWhite}, {actions[c - 1], colourLightGrey}};
            PlacedRuns cell = placeRuns(std::move(runs), textSize);
            cell.x = columnX[c];
            cell.y = p * rowHeight;
            cell.ink = runsInk(cell.runs, cell.x, cell.y, textSize);
            rows.push_back(std::move(cell));
        }
    }
    PlacedRuns window = placeRuns({{"Escape", colourLightGrey}, {" Ende     ", colourDarkGrey},
                                   {"p", colourLightGrey}, {" Pause     ", colourDarkGrey},
                                   {"F11", colourLightGrey}, {" Vollbild     ", colourDarkGrey},
                                   {"F12", colourLightGrey}, {" Bild", colourDarkGrey}},
                                  textSize);
    window.y = 2 * rowHeight + 4;
    window.ink = runsInk(window.runs, window.x, window.y, textSize);
    rows.push_back(std::move(window));
    return rows;
}

Box unionOf(const std::vector<PlacedRuns>& parts) {
    Box box = parts.front().ink;
    for (const PlacedRuns& part : parts)
        box = {std::min(box.left, part.ink.left), std::min(box.top, part.ink.top), std::max(box.right, part.ink.right),
               std::max(box.bottom, part.ink.bottom)};
    return box;
}

void shift(std::vector<PlacedRuns>& parts, int dx, int dy) {
    for (PlacedRuns& part : parts) {
        part.x += dx;
        part.y += dy;
        part.ink = moved(part.ink, dx, dy);
    }
}

// The table centred, at the bottom of the arena unless more worms start
// there than at the top. The window's keys line is centred on its own.
Box placeKeyTable(std::vector<PlacedRuns>& rows) {
    std::vector<PlacedRuns> players(rows.begin(), rows.end() - 1);
    const Box table = unionOf(players);
    shift(players, (screenWidth - (table.right - table.left + 1)) / 2 - table.left, 0);
    std::copy(players.begin(), players.end(), rows.begin());
    PlacedRuns& window = rows.back();
    const int dx = (screenWidth - (window.ink.right - window.ink.left + 1)) / 2 - window.ink.left;
    window.x += dx;
    window.ink = moved(window.ink, dx, 0);
    const Box all = unionOf(rows);
    const int height = all.bottom - all.top;
    const Box bottom{all.left, arena.bottom - 4 - height, all.right, arena.bottom - 4};
    const Box top{all.left, arena.top + 5, all.right, arena.top + 5 + height};
    int startsAtBottom = 0;
    int startsAtTop = 0;
    for (const Point& p : canvas.starts) {
        startsAtBottom += contains(grown(bottom, 24), p.x, p.y);
        startsAtTop += contains(grown(top, 24), p.x, p.y);
    }
    const Box chosen = startsAtTop < startsAtBottom ? top : bottom;
    shift(rows, 0, chosen.top - all.top);
    return chosen;
}

// A name beside its start pixel: of the places around it, the one inside the
// arena that covers least, preferring the side the worm does not head to.
PlacedRuns placeName(WormIndex i, const Marker markers[], const std::vector<Box>& taken) {
    Runs runs{{fitted(wormName(i), textSize, nameWidthMax), wormColourOf(i)}};
    if (i == raceOverlay.you) runs.push_back({" (du)", colourWhite});
    PlacedRuns name = placeRuns(std::move(runs), textSize);
    const Point p = canvas.starts[i - 1];
    const int w = name.ink.right - name.ink.left;
    const int h = name.ink.bottom - name.ink.top;
    constexpr int gap = ringRadius + 6;
    struct Place {
        int left, top;
        double dx, dy;  // the side it lies on
    };
    const Place places[] = {
        {p.x + gap, p.y - h / 2, 1, 0},           {p.x - gap - w, p.y - h / 2, -1, 0},
        {p.x - w / 2, p.y - gap - h, 0, -1},      {p.x - w / 2, p.y + gap, 0, 1},
        {p.x + gap - 2, p.y - gap - h + 2, 0.7, -0.7}, {p.x + gap - 2, p.y + gap - 2, 0.7, 0.7},
        {p.x - gap + 2 - w, p.y - gap - h + 2, -0.7, -0.7}, {p.x - gap + 2 - w, p.y + gap - 2, -0.7, 0.7},
    };
    const double angle = double(worms[i].heading % 360) * std::numbers::pi / 180.0;
    double best = 0;
    Point bestAt{places[0].left, places[0].top};
    bool found = false;
    for (const Place& place : places) {
        const Box box{place.left, place.top, place.left + w, place.top + h};
        if (!inside(grown(box, 1), arena)) continue;
        double cost = 40 * (1 + place.dx * std::sin(angle) - place.dy * std::cos(angle));
        for (int j = 1; j <= wormCount; ++j) {
            if (j != i && contains(grown(box, 3), canvas.starts[j - 1].x, canvas.starts[j - 1].y)) cost += 1000;
            for (const Point& q : markers[j - 1].pixels)
                if (contains(grown(box, 2), q.x, q.y)) cost += j == i ? 100 : 50;
        }
        for (const Box& other : taken)
            if (overlaps(grown(box, 3), other)) cost += 500;
        if (!found || cost < best) {
            best = cost;
            bestAt = {place.left, place.top};
            found = true;
        }
    }
    moveInkTo(name, bestAt.x, bestAt.y);
    return name;
}

void drawStart() {
    for (WormIndex i = 1; i <= wormCount; ++i)
        canvas.starts[i - 1] = {roundToPixel(worms[i].posX.ext()), roundToPixel(worms[i].posY.ext())};
    canvas.spareStarts = true;

    std::vector<PlacedRuns> table = keyTable();
    std::vector<Box> taken{placeKeyTable(table)};
    const auto centredDigit = [](int digit) {
        PlacedRuns placed = placeRuns({{std::to_string(digit), colourWhite}}, 8);
        moveInkTo(placed, (screenWidth - (placed.ink.right - placed.ink.left)) / 2,
                  (arena.top + arena.bottom - (placed.ink.bottom - placed.ink.top)) / 2);
        return placed;
    };
    // The countdown's place is kept free all along, so that no name moves when it comes.
    taken.push_back(grown(centredDigit(countdownSeconds).ink, 14));
    const PlacedRuns countdown = centredDigit(raceOverlay.countdown);

    Marker markers[wormCount];
    for (WormIndex i = 1; i <= wormCount; ++i) markers[i - 1] = startMarker(canvas.starts[i - 1], worms[i].heading);
    std::vector<PlacedRuns> names;
    for (WormIndex i = 1; i <= wormCount; ++i) {
        if (wormName(i).empty()) continue;  // as the announcement writes nothing
        names.push_back(placeName(i, markers, taken));
        taken.push_back(names.back().ink);
    }

    // The worms' own marks last: nothing hides them.
    for (const PlacedRuns& row : table) paint(row);
    if (raceOverlay.countdown > 0) paintBold(countdown);
    for (WormIndex i = 1; i <= wormCount; ++i) paint(markers[i - 1], wormColourOf(i));
    for (const PlacedRuns& name : names) paint(name);
}

// ---- A paused race ----

// A panel in the arena's middle: a title in large letters (if any) and lines below.
void drawPanel(const std::string& title, const std::vector<Runs>& lines) {
    canvas.spareStarts = false;
    PlacedRuns big = placeRuns({{title, colourWhite}}, 4);
    std::vector<PlacedRuns> small;
    int width = title.empty() ? 0 : big.ink.right - big.ink.left;
    int height = title.empty() ? 0 : big.ink.bottom - big.ink.top + 14;
    for (const Runs& line : lines) {
        small.push_back(placeRuns(line, textSize));
        width = std::max(width, small.back().ink.right - small.back().ink.left);
        height += small.back().ink.bottom - small.back().ink.top + (small.size() > 1 ? 10 : 0);
    }
    width += 48;
    height += 2 * 16;
    const Box panel{(screenWidth - width) / 2, (arena.top + arena.bottom - height) / 2,
                    (screenWidth - width) / 2 + width, (arena.top + arena.bottom - height) / 2 + height};
    dim(panel);
    canvas.colour = argb(colourDarkGrey);
    frame(panel);
    int top = panel.top + 16;
    if (!title.empty()) {
        moveInkTo(big, (screenWidth - (big.ink.right - big.ink.left)) / 2, top);
        paint(big);
        top = big.ink.bottom + 14;
    }
    for (PlacedRuns& line : small) {
        moveInkTo(line, (screenWidth - (line.ink.right - line.ink.left)) / 2, top);
        paint(line);
        top = line.ink.bottom + 10;
    }
}

void drawPaused() {
    const Runs help{{"p", colourWhite}, {" oder ", colourLightGrey}, {"Pause", colourWhite},
                    {": weiter,   ", colourLightGrey}, {"Escape", colourWhite}, {": Ende", colourLightGrey}};
    std::vector<Runs> lines;
    if (!raceOverlay.note.empty()) lines.push_back({{fitted(raceOverlay.note, textSize, 500), colourLightGrey}});
    lines.push_back(help);
    drawPanel("Pause", lines);
}

void drawNotice() {
    drawPanel("", {{{fitted(raceOverlay.note, textSize, arena.right - arena.left - 60), colourWhite}}});
}

}  // namespace

void drawRaceOverlay(uint8_t* texels, int pitch) {
    if (raceOverlay.scene == OverlayScene::none) return;
    // The race reads the font itself at its first crash; the overlay may need it sooner.
    static bool fontTried = false;
    if (!strokeFontLoaded() && !fontTried) {
        fontTried = true;
        loadStrokeFont();
    }
    canvas.texels = texels;
    canvas.pitch = pitch;
    switch (raceOverlay.scene) {
        case OverlayScene::none: break;
        case OverlayScene::start: drawStart(); break;
        case OverlayScene::paused: drawPaused(); break;
        case OverlayScene::notice: drawNotice(); break;
    }
}
