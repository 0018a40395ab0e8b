/*
 * Paints the end pause's panel from raceResult, raceScores and raceOverlay. paintEnd first gathers
 * its rows as runs placed at the origin, then takes the panel's size from their ink, moves each
 * row to its place and only then paints. The order matters: the panel's width depends on every
 * row, and its dimming must come before the text on it. Rows are known by their index, so the
 * title, the standings and today's wins must be added in the order the later loops expect.
 */
#include "overlay/end_overlay.h"

#include <algorithm>
#include <string>
#include <vector>

#include "controls/key_file.h"
#include "overlay/overlay_paint.h"
#include "overlay/overlay_state.h"
#include "scores/scores.h"
#include "platform/colours.h"
#include "platform/cp437.h"
#include "race/roster.h"
#include "platform/texts.h"

namespace {

constexpr int panelTop = 248;       // below the race's announcement, which runs from row 200
constexpr int panelPadding = 18;
constexpr int standingsNameWidth = 240;
constexpr int titleSize = 3;
constexpr int todayWidth = 560;   // the line of today's wins at most, in either language
constexpr int todayNameWidth = 200;

// "heute: Anna 3, Bert 2": today's wins, as many names as fit, the rest as "..".
std::string todaysLine() {
    const std::string head = screenText("heute: %s");
    const auto width = [&](const std::string& list) {
        // Measures the whole line with its heading, as the heading's length differs from language
        // to language.
        return runsWidth({{filled(head.c_str(), {list}), colourLightGrey}}, overlayTextSize);
    };
    std::string list;
    for (size_t n = 0; n < raceOverlay.today.size(); ++n) {
        const auto& [name, wins] = raceOverlay.today[n];
        const std::string entry = (n == 0 ? "" : ", ") + fitted(name, overlayTextSize, todayNameWidth) + " " + std::to_string(wins);
        // While more names follow, an entry must leave room for the ", .." that may come after it.
        // With three names, "Anna 3, .." is measured first; if the second then does not fit,
        // exactly that text is the result, so the mark cannot overrun the width.
        const std::string rest = n + 1 < raceOverlay.today.size() ? ", .." : "";
        if (width(list + entry + rest) > todayWidth) {
            list += n == 0 ? ".." : ", ..";
            break;
        }
        list += entry;
    }
    return filled(head.c_str(), {list});
}

}  // namespace

// Needs canvas.texels and canvas.pitch set for this frame, which drawRaceOverlay does before the
// call.
void paintEnd() {
    // The start pause leaves this set; the panel would then have holes around the start pixels.
    canvas.spareStarts = false;
    const uint8_t winner = raceResult.winner;
    std::vector<PlacedRuns> left;   // the lines from the top, each at the panel's left or centred
    std::vector<PlacedRuns> wins;   // each worm's wins, right-aligned beside its name
    // Runs parallel to `left`: each push to one needs a push to the other.
    std::vector<bool> centred;
    if (winner != 0) {
        const std::string what = raceScores.matchWinner == winner ? screenText("%s gewinnt das Match!") : screenText("%s gewinnt!");
        left.push_back(placeRuns({{filled(what.c_str(), {fitted(wormName(winner), titleSize, 300)}), wormColourOf(winner)}}, titleSize));
        centred.push_back(true);
    }
    // 1 below a title, 0 when nobody won. Worm i's row is left[firstStanding + i - 1] and its
    // count wins[i - 1].
    const size_t firstStanding = left.size();
    for (WormIndex i = 1; i <= wormCount; ++i) {
        const std::string name = wormName(i).empty() ? "Spieler " + std::to_string(roster.seat[i].player) : wormName(i);
        left.push_back(placeRuns({{fitted(name, overlayTextSize, standingsNameWidth), wormColourOf(i)}}));
        centred.push_back(false);
        wins.push_back(placeRuns({{std::to_string(raceScores.wins[i]), colourWhite}}));
    }
    if (raceScores.target > 0) {
        const std::string target = std::to_string(raceScores.target);
        left.push_back(placeRuns(
            {{raceScores.matchWinner != 0 ? screenText("Das nächste Rennen beginnt ein neues Match")
                                          : filled(screenText("Match: wer zuerst %s Rennen gewinnt").c_str(), {target}),
              colourLightGrey}}));
        centred.push_back(true);
    }
    // 0 can stand for none because the standings are already in `left`, so this line is never the
    // first.
    size_t todayAt = 0;  // the line of today's wins, 0 for none
    if (!raceOverlay.today.empty()) {
        todayAt = left.size();
        left.push_back(placeRuns({{todaysLine(), colourLightGrey}}));
        centred.push_back(true);
    }
    if (raceOverlay.guest) {
        // The guest's end pause only goes on: the host starts the next race.
        left.push_back(placeRuns({{keyNameOf(keyBindings, KeyAction::go), colourWhite},
                                  {framedText(" ", "weiter"), colourLightGrey}}));
    } else {
        left.push_back(placeRuns({{keyNameOf(keyBindings, KeyAction::next), colourWhite},
                                  {framedText(" ", "nächstes Rennen", "     "), colourLightGrey},
                                  {keyNameOf(keyBindings, KeyAction::go), colourWhite},
                                  {framedText(" ", "Menü"), colourLightGrey}}));
    }
    centred.push_back(true);
    // Either player's controller is enough for this row; a guest gets none, as it cannot start the
    // next race.
    if (!raceOverlay.guest && (!raceOverlay.pads[1].empty() || !raceOverlay.pads[2].empty())) {
        left.push_back(placeRuns({{"A", colourWhite},
                                  {framedText(" ", "nächstes Rennen", "     "), colourLightGrey},
                                  {"Start", colourWhite},
                                  {framedText(" ", "Menü"), colourLightGrey}}));
        centred.push_back(true);
    }

    int width = 0;
    for (size_t l = 0; l < left.size(); ++l) {
        int w = left[l].ink.right - left[l].ink.left + 1;
        // A standings row counts with a fixed width, 240 for the name and 60 for the gap and the
        // wins, since its ink holds the name alone. The panel thus keeps its width whatever the
        // names, unless another row is wider.
        if (l >= firstStanding && l < firstStanding + wormCount) w = standingsNameWidth + 60;
        width = std::max(width, w);
    }
    width += 2 * panelPadding;
    // From a line's top to the next: the title is taller, the standings have some room around them.
    const auto rowStep = [&](size_t l) {
        // With a title firstStanding is 1, so row 0 takes 32 + 8 = 40 pixels; without one the
        // first test never holds and the standings start at the top.
        const bool gapBelow = l + 1 == firstStanding || l + 1 == firstStanding + wormCount || (todayAt != 0 && l == todayAt);
        return (l == 0 && winner != 0 ? 32 : overlayRowHeight) + (gapBelow ? 8 : 0);
    };
    int height = panelPadding;
    for (size_t l = 0; l < left.size(); ++l) height += rowStep(l);
    // The last row's step of 18 already leaves 6 pixels under capitals 12 tall, so 12 more make
    // the bottom margin equal the top one.
    height += panelPadding - 6;
    // A panel too tall to start at panelTop moves up until it ends just above the arena's lower
    // border.
    const int top = std::min(panelTop, arenaInside.bottom - 4 - height);
    // Box edges are included, hence the - 1 at the right and the bottom.
    const Box panel{(screenWidth - width) / 2, top, (screenWidth - width) / 2 + width - 1, top + height - 1};

    int y = panel.top + panelPadding;
    for (size_t l = 0; l < left.size(); ++l) {
        PlacedRuns& line = left[l];
        const int w = line.ink.right - line.ink.left;
        const int x = centred[l] ? (screenWidth - w) / 2 : panel.left + panelPadding;
        // Each line sits on its row's baseline: its capitals' top at y.
        shift(line, x - line.ink.left, y - line.y);
        if (l >= firstStanding && l < firstStanding + wormCount) {
            PlacedRuns& count = wins[l - firstStanding];
            // Aligns the last digit's ink with the right margin, so 9 and 10 end in the same
            // column.
            shift(count, panel.right - panelPadding - count.ink.right, y - count.y);
        }
        y += rowStep(l);
    }
    dim(panel);
    // frame draws in whatever colour is set, while paint sets the colour of each run itself.
    canvas.colour = argb(colourDarkGrey);
    frame(panel);
    // The first row is the title only if there is a winner, otherwise it is a standing and is
    // painted thin.
    for (size_t l = 0; l < left.size(); ++l) (l == 0 && winner != 0 ? paintBold : paint)(left[l]);
    for (const PlacedRuns& count : wins) paint(count);
}
