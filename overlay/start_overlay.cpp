#include "overlay/start_overlay.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "controls/key_file.h"
#include "overlay/overlay_state.h"
#include "scores/scores.h"
#include "platform/colours.h"
#include "platform/stroke_font.h"
#include "race/real48.h"
#include "race/roster.h"
#include "state/settings.h"

namespace {

constexpr int columnGap = 16;     // between two columns of the key table
constexpr int nameWidthMax = 200;
constexpr int ringRadius = 4;
constexpr int countdownSize = 8;

using Block = std::vector<PlacedRuns>;

// Where the key table may go: the arena, a few pixels off its border.
constexpr Box tableRoom{arenaInside.left + 3, arenaInside.top + 4, arenaInside.right - 3, arenaInside.bottom - 3};

// ---- Markers ----

// A ring around a start pixel and an arrow out of it along the heading.
std::vector<Point> startMarker(Point start, uint16_t heading) {
    std::vector<Point> marker;
    const auto collect = [&](int x, int y) { marker.push_back({x, y}); };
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

// The heading worm i's arrow shows: a person's with the queued turns.
uint16_t shownHeading(WormIndex i) { return drivenByPerson(i) ? raceOverlay.aimed[i] : uint16_t(worms[i].heading % 360); }

// ---- The key table ----

PlacedRuns cell(Runs runs, int x, int y, int size = overlayTextSize) {
    PlacedRuns placed = placeRuns(std::move(runs), size);
    shift(placed, x - placed.x, y - placed.y);
    return placed;
}

Runs keyAndLabel(const std::string& key, const char* label, uint8_t labelColour = colourLightGrey) {
    return {{key, colourWhite}, {label, labelColour}};
}

// The players' rows: name and keys in force, and under them the buttons of
// the controller that drives the player, in the same columns.
void playerBlocks(std::vector<Block>& blocks) {
    static const char* const actions[4] = {" lenken", " schneller", " langsamer", " Schild"};
    static const char* const buttons[4] = {"Kreuz/Stick", "RB/RT", "LB/LT", "A"};
    std::string keys[2][4];
    for (int p = 0; p < 2; ++p) {
        const auto name = [&](int action) { return keyNameOf(keyBindings, KeyAction(p * 5 + action)); };
        keys[p][0] = name(0) + "/" + name(1);
        keys[p][1] = name(2);
        keys[p][2] = name(3);
        keys[p][3] = name(4);
    }
    int widths[4];
    int keysWidth = 0;
    for (int c = 0; c < 4; ++c) {
        widths[c] = strokeTextWidth(buttons[c], overlayTextSize);
        for (const auto& row : keys) widths[c] = std::max(widths[c], runsWidth(keyAndLabel(row[c], actions[c]), overlayTextSize));
        keysWidth += columnGap + widths[c];
    }
    // The names get what the arena leaves of its width, up to nameWidthMax.
    const int nameRoom = std::min(nameWidthMax, arenaInside.right - arenaInside.left - 8 - keysWidth);
    std::string names[2];
    std::string pads[2];
    int nameWidth = 0;
    for (int p = 0; p < 2; ++p) {
        const std::string& own = gameSettings.playerName[p + 1];
        names[p] = own.empty() ? "Spieler " + std::to_string(p + 1) : fitted(own, overlayTextSize, nameRoom);
        pads[p] = raceOverlay.pads[p + 1].empty() ? "" : fitted(raceOverlay.pads[p + 1], overlayTextSize, nameRoom);
        nameWidth = std::max({nameWidth, strokeTextWidth(names[p], overlayTextSize), strokeTextWidth(pads[p], overlayTextSize)});
    }
    int columnX[5] = {0, nameWidth + columnGap};
    for (int c = 1; c < 4; ++c) columnX[c + 1] = columnX[c] + widths[c - 1] + columnGap;
    // In a network race, the one row of the player at this machine: its own
    // name over the first key set, which steers it there.
    const int only = raceOverlay.you != 0 ? roster.seat[raceOverlay.you].player : 0;
    for (int row = 0; row < (only != 0 ? 1 : 2); ++row) {
        const int p = only != 0 ? only - 1 : row;
        Block block;
        for (int c = 0; c <= 4; ++c)
            block.push_back(cell(c == 0 ? Runs{{names[p], wormColourOf(wormOfPlayer(uint8_t(p + 1)))}} : keyAndLabel(keys[row][c - 1], actions[c - 1]),
                                 columnX[c], 0));
        if (!pads[p].empty())
            for (int c = 0; c <= 4; ++c)
                block.push_back(cell({{c == 0 ? pads[p] : buttons[c - 1], c == 0 ? colourLightGrey : colourWhite}},
                                     columnX[c], overlayRowHeight));
        blocks.push_back(std::move(block));
    }
}

// The window's keys in force, in one line or, if that is too wide, two.
void windowBlocks(std::vector<Block>& blocks) {
    struct Item {
        std::string key;
        const char* label;
    };
    std::vector<Item> items{{keyNameOf(keyBindings, KeyAction::go), " los"},
                            {keyNameOf(keyBindings, KeyAction::end), " Ende"},
                            {keyNameOf(keyBindings, KeyAction::pause), " Pause"},
                            {keyNameOf(keyBindings, KeyAction::mute), " Ton"},
                            {keyNameOf(keyBindings, KeyAction::fullScreen), " Vollbild"},
                            {keyNameOf(keyBindings, KeyAction::screenshot), " Bild"}};
    if (!raceOverlay.pads[1].empty() || !raceOverlay.pads[2].empty()) {
        items.push_back({"Start", " Pause/los"});
        items.push_back({"Back", " halten: Ende"});
    }
    const auto line = [&](size_t from, size_t to) {
        Runs runs;
        for (size_t i = from; i < to; ++i) {
            runs.push_back({items[i].key, colourLightGrey});
            runs.push_back({std::string(items[i].label) + (i + 1 < to ? "    " : ""), colourDarkGrey});
        }
        return runs;
    };
    // As few lines as hold the items, and as even.
    const int room = tableRoom.right - tableRoom.left + 1;
    for (size_t perLine = items.size(); perLine >= 1; --perLine) {
        bool fits = true;
        for (size_t from = 0; from < items.size() && fits; from += perLine)
            fits = runsWidth(line(from, std::min(from + perLine, items.size())), overlayTextSize) <= room;
        if (!fits && perLine > 1) continue;
        const size_t lines = (items.size() + perLine - 1) / perLine;
        const size_t even = (items.size() + lines - 1) / lines;
        bool evenFits = true;
        for (size_t from = 0; from < items.size() && evenFits; from += even)
            evenFits = runsWidth(line(from, std::min(from + even, items.size())), overlayTextSize) <= room;
        const size_t chosen = evenFits ? even : perLine;
        for (size_t from = 0; from < items.size(); from += chosen)
            blocks.push_back({cell(line(from, std::min(from + chosen, items.size())), 0, 0)});
        return;
    }
}

// The score so far, small: each worm's name in its colour and its wins; the
// names are cut as far as the arena's width asks.
void scoreBlock(std::vector<Block>& blocks) {
    if (!hasScore(raceScores)) return;
    const int room = tableRoom.right - tableRoom.left + 1;
    Runs runs;
    for (int nameWidth = 120; nameWidth >= 16; nameWidth -= 8) {
        runs = {{"Stand:  ", colourLightGrey}};
        for (WormIndex i = 1; i <= wormCount; ++i) {
            runs.push_back({fitted(wormName(i), smallTextSize, nameWidth) + " ", wormColourOf(i)});
            runs.push_back({std::to_string(raceScores.wins[i]) + (i < wormCount ? "   " : ""), colourWhite});
        }
        if (raceScores.target > 0) runs.push_back({"   bis " + std::to_string(raceScores.target), colourLightGrey});
        if (runsWidth(runs, smallTextSize) <= room) break;
    }
    blocks.push_back({cell(std::move(runs), 0, 0, smallTextSize)});
}

Box blockBox(const Block& block) { return unionOf(block); }

void shiftBlock(Block& block, int dx, int dy) {
    for (PlacedRuns& part : block) shift(part, dx, dy);
}

// The blocks stacked one under the other, the players' columns aligned and
// each block centred, the stack's bottom at the arena's.
void stack(std::vector<Block>& blocks, size_t playerBlocks) {
    int top = 0;
    for (size_t b = 0; b < blocks.size(); ++b) {
        const Box box = blockBox(blocks[b]);
        shiftBlock(blocks[b], 0, top - box.top);
        top += box.bottom - box.top + 1 + (b + 1 == playerBlocks ? 10 : 6);
    }
    Box players = blockBox(blocks[0]);
    for (size_t b = 1; b < playerBlocks; ++b) players = joined(players, blockBox(blocks[b]));
    for (size_t b = 0; b < blocks.size(); ++b) {
        const Box box = b < playerBlocks ? players : blockBox(blocks[b]);
        shiftBlock(blocks[b], (screenWidth - (box.right - box.left + 1)) / 2 - box.left, 0);
    }
}

// ---- Placing the table ----

bool clearOf(const Box& box, const std::vector<Box>& others) {
    for (const Box& other : others)
        if (overlaps(box, other)) return false;
    return true;
}

bool freeFromStarts(const Box& box) {
    for (const Point& p : canvas.starts)
        if (contains(grown(box, tableClearance), p.x, p.y)) return false;
    return true;
}

// Whether the blocks' boxes, each moved by (dx, dy), are all free.
bool freeAt(const std::vector<Box>& boxes, int dx, int dy, const std::vector<Box>& taken) {
    for (const Box& box : boxes) {
        const Box at = moved(box, dx, dy);
        if (!inside(at, tableRoom) || !freeFromStarts(at) || !clearOf(at, taken)) return false;
    }
    return true;
}

// The horizontal shifts tried for a box: centred, then to the left and the
// right edge; `everywhere` adds every eighth pixel between, nearest the centre first.
std::vector<int> sideShifts(const Box& box, bool everywhere) {
    const int leftmost = tableRoom.left - box.left;
    const int rightmost = tableRoom.right - box.right;
    std::vector<int> shifts{0, leftmost, rightmost};
    if (!everywhere) return shifts;
    for (int away = 8; away < std::max(-leftmost, rightmost); away += 8) {
        if (away < rightmost) shifts.push_back(away);
        if (-away > leftmost) shifts.push_back(-away);
    }
    return shifts;
}

// Each block where it first fits below the one before (the first from the
// top), else anywhere from the top down, clear of those placed before; false
// if one fits nowhere (it then goes to the bottom).
bool placeOneByOne(std::vector<Block>& blocks, std::vector<Box>& boxes, const std::vector<Box>& keepClear) {
    std::vector<Box> taken = keepClear;
    bool all = true;
    int below = tableRoom.top;
    for (size_t b = 0; b < blocks.size(); ++b) {
        const Box box = boxes[b];
        int bestDx = 0;
        int bestDy = tableRoom.bottom - box.bottom;
        bool found = false;
        const std::vector<int> shifts = sideShifts(box, true);
        const auto search = [&](int fromTop) {
            for (int dy = fromTop - box.top; dy <= tableRoom.bottom - box.bottom && !found; dy += 2)
                for (const int dx : shifts)
                    if (!found && freeAt({box}, dx, dy, taken)) {
                        bestDx = dx;
                        bestDy = dy;
                        found = true;
                    }
        };
        search(below);
        if (!found) search(tableRoom.top);
        all = all && found;
        shiftBlock(blocks[b], bestDx, bestDy);
        boxes[b] = moved(box, bestDx, bestDy);
        taken.push_back(grown(boxes[b], 3));
        below = boxes[b].bottom + 4;
    }
    return all;
}

// The whole table at the bottom, at the top, or anywhere between (from the
// bottom up); else block by block, each where it first fits; else row by
// row. The boxes end where the blocks go.
void placeTable(std::vector<Block>& blocks, std::vector<Box>& boxes, const std::vector<Box>& keepClear) {
    Box all = boxes.front();
    for (const Box& box : boxes) all = joined(all, box);
    const int bottom = tableRoom.bottom - all.bottom;
    const int top = tableRoom.top - all.top;
    std::vector<int> heights{bottom, top};
    for (int dy = bottom - 2; dy > top; dy -= 2) heights.push_back(dy);
    for (const int dx : sideShifts(all, false))
        for (const int dy : heights)
            if (freeAt(boxes, dx, dy, keepClear)) {
                for (size_t b = 0; b < blocks.size(); ++b) {
                    shiftBlock(blocks[b], dx, dy);
                    boxes[b] = moved(boxes[b], dx, dy);
                }
                return;
            }
    if (placeOneByOne(blocks, boxes, keepClear)) return;
    // The blocks in their rows: a controller's buttons may go apart from its player's keys.
    std::vector<Block> rows;
    for (const Block& block : blocks) {
        const size_t first = rows.size();
        for (const PlacedRuns& part : block) {
            auto row = std::find_if(rows.begin() + std::ptrdiff_t(first), rows.end(),
                                    [&](const Block& r) { return r.front().y == part.y; });
            if (row == rows.end()) {
                rows.push_back({part});
            } else {
                row->push_back(part);
            }
        }
    }
    std::vector<Box> rowBoxes;
    for (const Block& row : rows) rowBoxes.push_back(blockBox(row));
    placeOneByOne(rows, rowBoxes, keepClear);
    blocks = std::move(rows);
    boxes = std::move(rowBoxes);
}

// ---- Names ----

// A name beside its start pixel: of the places around it, the one inside the
// arena that covers least, preferring the side the worm does not head to.
PlacedRuns placeName(WormIndex i, const StartLayout& layout, const std::vector<Box>& taken) {
    Runs runs{{fitted(wormName(i), overlayTextSize, nameWidthMax), wormColourOf(i)}};
    if (i == raceOverlay.you) runs.push_back({" (du)", colourWhite});
    PlacedRuns name = placeRuns(std::move(runs));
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
    const double angle = double(shownHeading(i)) * std::numbers::pi / 180.0;
    double best = 0;
    Point bestAt{places[0].left, places[0].top};
    bool found = false;
    for (const Place& place : places) {
        const Box box{place.left, place.top, place.left + w, place.top + h};
        if (!inside(grown(box, 1), arenaInside)) continue;
        double cost = 40 * (1 + place.dx * std::sin(angle) - place.dy * std::cos(angle));
        for (int j = 1; j <= wormCount; ++j) {
            if (j != i && contains(grown(box, 3), canvas.starts[j - 1].x, canvas.starts[j - 1].y)) cost += 1000;
            for (const Point& q : layout.markers[j - 1])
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

PlacedRuns centredDigit(int digit) {
    PlacedRuns placed = placeRuns({{std::to_string(digit), colourWhite}}, countdownSize);
    moveInkTo(placed, (screenWidth - (placed.ink.right - placed.ink.left)) / 2,
              (arenaInside.top + arenaInside.bottom - (placed.ink.bottom - placed.ink.top)) / 2);
    return placed;
}

}  // namespace

StartLayout layOutStart() {
    for (WormIndex i = 1; i <= wormCount; ++i)
        canvas.starts[i - 1] = {roundToPixel(worms[i].posX.ext()), roundToPixel(worms[i].posY.ext())};
    StartLayout layout;
    // The countdown's place is kept free all along, so that nothing moves when it comes.
    layout.countdownPlace = grown(centredDigit(countdownSeconds).ink, 14);

    for (WormIndex i = 1; i <= wormCount; ++i) layout.markers[i - 1] = startMarker(canvas.starts[i - 1], shownHeading(i));
    std::vector<Box> taken{layout.countdownPlace};
    for (WormIndex i = 1; i <= wormCount; ++i) {
        if (wormName(i).empty()) continue;  // as the announcement writes nothing
        layout.names.push_back(placeName(i, layout, taken));
        layout.named.push_back(i);
        taken.push_back(grown(layout.names.back().ink, 2));
    }

    // The table goes where the names and the markers leave room.
    size_t players = 0;
    if (!raceOverlay.watching) {
        playerBlocks(layout.blocks);
        players = layout.blocks.size();
        windowBlocks(layout.blocks);
        scoreBlock(layout.blocks);
    }
    if (!layout.blocks.empty()) {
        stack(layout.blocks, players);
        for (const Block& block : layout.blocks) layout.blockBoxes.push_back(blockBox(block));
        placeTable(layout.blocks, layout.blockBoxes, taken);
    }
    return layout;
}

void paintStart(const StartLayout& layout) {
    canvas.spareStarts = true;
    for (const Block& block : layout.blocks)
        for (const PlacedRuns& part : block) paint(part);
    if (raceOverlay.countdown > 0) paintBold(centredDigit(raceOverlay.countdown));
    // The worms' own marks last: nothing hides them.
    for (WormIndex i = 1; i <= wormCount; ++i) {
        canvas.colour = argb(wormColourOf(i));
        for (const Point& p : layout.markers[i - 1]) plot(p.x, p.y);
    }
    for (const PlacedRuns& name : layout.names) paint(name);
}
