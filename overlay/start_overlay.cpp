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
#include "platform/texts.h"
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

Runs keyAndLabel(const std::string& key, const std::string& label, uint8_t labelColour = colourLightGrey) {
    return {{key, colourWhite}, {label, labelColour}};
}

// The keys of one action, or of a pair of them ("a/d"), joined: "Num 4/6, Links/Rechts".
// `shown` keys at most, the rest as a count ("+2").
std::string joinedKeys(KeyAction first, KeyAction second, size_t shown) {
    const std::vector<std::string> a = keyNamesOf(keyBindings, first);
    const std::vector<std::string> b = first == second ? std::vector<std::string>() : keyNamesOf(keyBindings, second);
    const size_t count = std::max(a.size(), b.size());
    std::string text;
    for (size_t k = 0; k < count && k < shown; ++k) {
        if (k > 0) text += ", ";
        if (k < a.size() && k < b.size()) {
            // A pair with the same prefix is written as keyboards print it: "Num 4/6".
            const size_t space = a[k].rfind(' ');
            const bool samePrefix = space != std::string::npos && b[k].size() > space &&
                                    b[k].compare(0, space + 1, a[k], 0, space + 1) == 0;
            text += a[k] + "/" + (samePrefix ? b[k].substr(space + 1) : b[k]);
        } else {
            text += k < a.size() ? a[k] : b[k];
        }
    }
    if (count > shown) text += " +" + std::to_string(count - shown);
    return text;
}

// How compact the players' rows are: which actions each row holds (all four
// in one row, two rows of two, or four of one, the name beside the first),
// and how many keys an action shows before it counts the rest ("+2").
// The window's keys go in as few lines as hold them, at most `perLine` a line.
struct Compactness {
    std::vector<std::vector<int>> rows;
    size_t shown;
    size_t perLine;
    int windowSize;  // the window's keys' text size
    bool nameAbove;  // the name in a row of its own above the keys
};
const std::vector<Compactness> compactness = {
    {{{0, 1, 2, 3}}, 8, 8, overlayTextSize, false}, {{{0, 1}, {2, 3}}, 8, 8, overlayTextSize, false},
    {{{0, 1, 2, 3}}, 2, 8, overlayTextSize, false}, {{{0, 1}, {2, 3}}, 2, 4, overlayTextSize, false},
    {{{0}, {1}, {2}, {3}}, 8, 3, overlayTextSize, false}, {{{0, 1}, {2, 3}}, 8, 4, smallTextSize, true},
    {{{0, 1}, {2, 3}}, 1, 3, smallTextSize, true}, {{{0}, {1}, {2}, {3}}, 1, 2, smallTextSize, true},
};

// The players' rows: name and keys in force, and under them the buttons of
// the controller that drives the player, in the same columns, as compact as
// `level` says (an index of compactness); false if the arena is not wide
// enough for them so and the names in full (the last level is always taken,
// with what is too wide cut).
bool playerBlocks(std::vector<Block>& blocks, size_t level) {
    static const char* const actions[4] = {textId("lenken"), textId("schneller"), textId("langsamer"), textId("Schild")};
    static const char* const buttonIds[4] = {textId("Kreuz/Stick"), "RB/RT", "LB/LT", "A"};
    const int room = tableRoom.right - tableRoom.left + 1;
    std::string labels[4];
    std::string buttons[4];
    for (int c = 0; c < 4; ++c) {
        labels[c] = framedText(" ", actions[c]);
        buttons[c] = screenText(buttonIds[c]);
    }
    std::string names[2];
    std::string pads[2];
    int namesWidth = 0;
    for (int p = 0; p < 2; ++p) {
        const std::string& own = gameSettings.playerName[p + 1];
        names[p] = own.empty() ? "Spieler " + std::to_string(p + 1) : own;
        pads[p] = raceOverlay.pads[p + 1];
        namesWidth = std::max(namesWidth, strokeTextWidth(names[p], overlayTextSize));
    }
    const bool anyPad = !pads[0].empty() || !pads[1].empty();
    // A name is not cut shorter than this while a more compact level is left.
    const int nameWidthLeast = std::min(namesWidth, 120);
    const bool last = level + 1 == compactness.size();
    const std::vector<std::vector<int>>& rows = compactness[level].rows;
    const size_t shown = compactness[level].shown;
    std::string keys[2][4];
    for (int p = 0; p < 2; ++p) {
        const auto action = [&](int a) { return KeyAction(p * 5 + a); };
        keys[p][0] = joinedKeys(action(0), action(1), shown);
        for (int c = 1; c < 4; ++c) keys[p][c] = joinedKeys(action(c + 1), action(c + 1), shown);
    }
    const size_t columns = rows.front().size();
    std::vector<int> widths(columns, 0);
    for (const std::vector<int>& row : rows)
        for (size_t j = 0; j < row.size(); ++j) {
            const int c = row[j];
            if (anyPad) widths[j] = std::max(widths[j], strokeTextWidth(buttons[c], overlayTextSize));
            for (const auto& own : keys)
                widths[j] = std::max(widths[j], runsWidth(keyAndLabel(own[c], labels[c]), overlayTextSize));
        }
    int keysWidth = 0;
    for (const int w : widths) keysWidth += columnGap + w;
    // The names get what the arena leaves of its width, up to nameWidthMax.
    const bool above = compactness[level].nameAbove;
    const int nameRoom = above ? nameWidthMax : std::min(nameWidthMax, room - 8 - keysWidth);
    if (above) keysWidth -= columnGap;
    if ((nameRoom < nameWidthLeast || keysWidth > room - 8) && !last) return false;
    int nameWidth = 0;
    std::string shownNames[2];
    std::string shownPads[2];
    for (int p = 0; p < 2; ++p) {
        shownNames[p] = fitted(names[p], overlayTextSize, std::max(nameRoom, 16));
        shownPads[p] = pads[p].empty() ? "" : fitted(pads[p], overlayTextSize, std::max(nameRoom, 16));
        nameWidth = std::max({nameWidth, strokeTextWidth(shownNames[p], overlayTextSize),
                              strokeTextWidth(shownPads[p], overlayTextSize)});
    }
    std::vector<int> columnX{above ? 0 : nameWidth + columnGap};
    for (size_t j = 1; j < columns; ++j) columnX.push_back(columnX[j - 1] + widths[j - 1] + columnGap);
    // In the last arrangement a cell still too wide is cut to the arena.
    const auto cut = [&](const std::string& text, size_t j, const std::string& label) {
        const int free = room - columnX[j] - strokeTextWidth(label, overlayTextSize);
        return columnX[j] + runsWidth(keyAndLabel(text, label), overlayTextSize) <= room ? text
                                                                                        : fitted(text, overlayTextSize, free);
    };
    // In a network race, the one block of the player at this machine: its
    // own name over the first key set, which steers it there.
    const int only = raceOverlay.you != 0 ? roster.seat[raceOverlay.you].player : 0;
    for (int set = 0; set < (only != 0 ? 1 : 2); ++set) {
        const int p = only != 0 ? only - 1 : set;
        Block block;
        block.push_back(cell({{shownNames[p], wormColourOf(wormOfPlayer(uint8_t(p + 1)))}}, 0, 0));
        int y = above ? overlayRowHeight : 0;
        for (const std::vector<int>& row : rows) {
            for (size_t j = 0; j < row.size(); ++j)
                block.push_back(cell(keyAndLabel(cut(keys[set][row[j]], j, labels[row[j]]), labels[row[j]]), columnX[j], y));
            y += overlayRowHeight;
        }
        if (!shownPads[p].empty()) {
            block.push_back(cell({{shownPads[p], colourLightGrey}}, 0, y));
            if (above) y += overlayRowHeight;
            for (const std::vector<int>& row : rows) {
                for (size_t j = 0; j < row.size(); ++j) block.push_back(cell({{buttons[row[j]], colourWhite}}, columnX[j], y));
                y += overlayRowHeight;
            }
        }
        blocks.push_back(std::move(block));
    }
    return true;
}

// The window's keys in force, in one line or, if that is too wide, more.
void windowBlocks(std::vector<Block>& blocks, size_t mostPerLine, int size) {
    struct Item {
        std::string key;
        std::string label;
    };
    const auto item = [](KeyAction action, const char* label) {
        std::string keys;
        for (const std::string& name : keyNamesOf(keyBindings, action)) keys += (keys.empty() ? "" : "/") + name;
        return Item{keys, framedText(" ", label)};
    };
    std::vector<Item> items{item(KeyAction::go, textId("los")),
                            item(KeyAction::end, textId("Ende")),
                            item(KeyAction::pause, textId("Pause")),
                            item(KeyAction::mute, textId("Ton")),
                            item(KeyAction::fullScreen, textId("Vollbild")),
                            item(KeyAction::screenshot, textId("Bild"))};
    if (!raceOverlay.pads[1].empty() || !raceOverlay.pads[2].empty()) {
        items.push_back({"Start", framedText(" ", "Pause/los")});
        items.push_back({"Back", framedText(" ", "halten: Ende")});
    }
    const int room = tableRoom.right - tableRoom.left + 1;
    for (Item& it : items)  // a single item wider than the arena is cut
        if (runsWidth({{it.key, colourLightGrey}, {it.label, colourDarkGrey}}, size) > room)
            it.key = fitted(it.key, size, room - strokeTextWidth(it.label, size));
    const auto line = [&](size_t from, size_t to) {
        Runs runs;
        for (size_t i = from; i < to; ++i) {
            runs.push_back({items[i].key, colourLightGrey});
            runs.push_back({items[i].label + (i + 1 < to ? "    " : ""), colourDarkGrey});
        }
        return runs;
    };
    // As few lines as hold the items, and as even.
    for (size_t perLine = std::min(items.size(), mostPerLine); perLine >= 1; --perLine) {
        bool fits = true;
        for (size_t from = 0; from < items.size() && fits; from += perLine)
            fits = runsWidth(line(from, std::min(from + perLine, items.size())), size) <= room;
        if (!fits && perLine > 1) continue;
        const size_t lines = (items.size() + perLine - 1) / perLine;
        const size_t even = (items.size() + lines - 1) / lines;
        bool evenFits = true;
        for (size_t from = 0; from < items.size() && evenFits; from += even)
            evenFits = runsWidth(line(from, std::min(from + even, items.size())), size) <= room;
        const size_t chosen = evenFits ? even : perLine;
        for (size_t from = 0; from < items.size(); from += chosen)
            blocks.push_back({cell(line(from, std::min(from + chosen, items.size())), 0, 0, size)});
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
        runs = {{screenText("Stand:") + "  ", colourLightGrey}};
        for (WormIndex i = 1; i <= wormCount; ++i) {
            runs.push_back({fitted(wormName(i), smallTextSize, nameWidth) + " ", wormColourOf(i)});
            runs.push_back({std::to_string(raceScores.wins[i]) + (i < wormCount ? "   " : ""), colourWhite});
        }
        if (raceScores.target > 0) runs.push_back({std::string("   ").append(filled(screenText("bis %s").c_str(), {std::to_string(raceScores.target)})), colourLightGrey});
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

bool freeFromStarts(const Box& box, int clearance) {
    for (const Point& p : canvas.starts)
        if (contains(grown(box, clearance), p.x, p.y)) return false;
    return true;
}

// Whether the blocks' boxes, each moved by (dx, dy), are all free.
bool freeAt(const std::vector<Box>& boxes, int dx, int dy, const std::vector<Box>& taken, int clearance) {
    for (const Box& box : boxes) {
        const Box at = moved(box, dx, dy);
        if (!inside(at, tableRoom) || !freeFromStarts(at, clearance) || !clearOf(at, taken)) return false;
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
bool placeOneByOne(std::vector<Block>& blocks, std::vector<Box>& boxes, const std::vector<Box>& keepClear, int clearance) {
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
                    if (!found && freeAt({box}, dx, dy, taken, clearance)) {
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
bool placeTable(std::vector<Block>& blocks, std::vector<Box>& boxes, const std::vector<Box>& keepClear, int clearance) {
    Box all = boxes.front();
    for (const Box& box : boxes) all = joined(all, box);
    const int bottom = tableRoom.bottom - all.bottom;
    const int top = tableRoom.top - all.top;
    std::vector<int> heights{bottom, top};
    for (int dy = bottom - 2; dy > top; dy -= 2) heights.push_back(dy);
    for (const int dx : sideShifts(all, false))
        for (const int dy : heights)
            if (freeAt(boxes, dx, dy, keepClear, clearance)) {
                for (size_t b = 0; b < blocks.size(); ++b) {
                    shiftBlock(blocks[b], dx, dy);
                    boxes[b] = moved(boxes[b], dx, dy);
                }
                return true;
            }
    if (placeOneByOne(blocks, boxes, keepClear, clearance)) return true;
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
    const bool placed = placeOneByOne(rows, rowBoxes, keepClear, clearance);
    blocks = std::move(rows);
    boxes = std::move(rowBoxes);
    return placed;
}

// ---- Names ----

// A name beside its start pixel: of the places around it, the one inside the
// arena that covers least, preferring the side the worm does not head to.
PlacedRuns placeName(WormIndex i, const StartLayout& layout, const std::vector<Box>& taken) {
    Runs runs{{fitted(wormName(i), overlayTextSize, nameWidthMax), wormColourOf(i)}};
    if (i == raceOverlay.you) runs.push_back({framedText(" ", "(du)"), colourWhite});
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

    // The table goes where the names and the markers leave room: as wide as
    // the players' keys ask, else more compact until it fits somewhere; where
    // the starts leave no such room, closer to them, clear of each marker's
    // pixels rather than of the space its arrow may turn in.
    if (raceOverlay.watching) return layout;
    std::vector<Box> closeBy = taken;
    for (const std::vector<Point>& marker : layout.markers)
        for (const Point& p : marker) closeBy.push_back(grown(Box{p.x, p.y, p.x, p.y}, 2));
    for (const int clearance : {tableClearance, 3}) {
        bool placed = false;
        for (size_t level = 0; level < compactness.size() && !placed; ++level) {
            std::vector<Block> blocks;
            if (!playerBlocks(blocks, level)) continue;
            const size_t players = blocks.size();
            windowBlocks(blocks, compactness[level].perLine, compactness[level].windowSize);
            scoreBlock(blocks);
            stack(blocks, players);
            std::vector<Box> boxes;
            for (const Block& block : blocks) boxes.push_back(blockBox(block));
            placed = placeTable(blocks, boxes, clearance == tableClearance ? taken : closeBy, clearance);
            layout.blocks = std::move(blocks);
            layout.blockBoxes = std::move(boxes);
        }
        if (placed) break;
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
