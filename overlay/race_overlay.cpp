// The overlay's state and its scenes but the start's (start_overlay) and the
// end's (end_overlay): what the game's backend asks to show, the notice over
// a paused race and the mark of a watched race at double pace.
#include "overlay/race_overlay.h"

#include <algorithm>
#include <cmath>

#include "overlay/end_overlay.h"
#include "controls/gamepad.h"
#include "overlay/overlay_paint.h"
#include "overlay/start_overlay.h"
#include "platform/colours.h"
#include "platform/key_queue.h"
#include "platform/stroke_font.h"
#include "platform/texts.h"
#include "race/player_keys.h"
#include "race/roster.h"
#include "state/settings.h"

RaceOverlay raceOverlay{};

namespace {

// Player p's heading once the race has read the keys queued now: each turn
// key moves it by the turn step, as readSteeringKeys and updateDirection will.
uint16_t headingAfterQueuedTurns(WormIndex i) {
    const int step = gameSettings.turnStep;
    const PlayerKeys& keys = playerKeys[roster.seat[i].player];
    int heading = worms[i].heading % 360;
    const auto turn = [&](uint8_t code) {
        if (code == keys.left) heading -= step;
        if (code == keys.right) heading += step;
        heading = ((heading % 360) + 360) % 360;
    };
    for (int k = 0; k < queuedKeyCount(); ++k) {
        const KeyStroke key = queuedKeyAt(k);
        if (key.extended) turn(keyExtended);
        turn(key.code);
    }
    return uint16_t(heading);
}

}  // namespace

int countdownSecond(double millisLeft) {
    const int seconds = int(std::ceil(millisLeft / 1000.0));
    return seconds >= 1 && seconds <= countdownSeconds ? seconds : 0;
}

void showRaceOverlay(OverlayScene scene, double millisLeft) {
    if (raceOverlay.classic) scene = OverlayScene::none;
    const int countdown = scene == OverlayScene::start ? countdownSecond(millisLeft) : 0;
    bool changed = scene != raceOverlay.scene || countdown != raceOverlay.countdown;
    if (scene == OverlayScene::start) {
        for (WormIndex i = 1; i <= wormCount; ++i) {
            if (!drivenByPerson(i)) continue;
            const uint16_t aimed = headingAfterQueuedTurns(i);
            changed = changed || aimed != raceOverlay.aimed[i];
            raceOverlay.aimed[i] = aimed;
        }
        for (uint8_t p = 1; p <= 2; ++p) {
            std::string pad = gamepadDriving(p);
            changed = changed || pad != raceOverlay.pads[p];
            raceOverlay.pads[p] = std::move(pad);
        }
    }
    if (!changed) return;
    raceOverlay.scene = scene;
    raceOverlay.countdown = countdown;
    ++raceOverlay.version;
}

void setOverlayWatching(bool watching, bool doublePace) {
    if (watching == raceOverlay.watching && doublePace == raceOverlay.doublePace) return;
    raceOverlay.watching = watching;
    raceOverlay.doublePace = doublePace;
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

// A panel in the arena's middle: a title in large letters (if any) and lines below.
void paintPanel(const std::string& title, const std::vector<Runs>& lines) {
    canvas.spareStarts = false;
    PlacedRuns big = placeRuns({{title, colourWhite}}, 4);
    std::vector<PlacedRuns> small;
    int width = title.empty() ? 0 : big.ink.right - big.ink.left;
    int height = title.empty() ? 0 : big.ink.bottom - big.ink.top + 14;
    for (const Runs& line : lines) {
        small.push_back(placeRuns(line));
        width = std::max(width, small.back().ink.right - small.back().ink.left);
        height += small.back().ink.bottom - small.back().ink.top + (small.size() > 1 ? 10 : 0);
    }
    width += 48;
    height += 2 * 16;
    const Box panel{(screenWidth - width) / 2, (arenaInside.top + arenaInside.bottom - height) / 2,
                    (screenWidth - width) / 2 + width, (arenaInside.top + arenaInside.bottom - height) / 2 + height};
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

void paintPaused() {
    const Runs help{{"p", colourWhite}, {framedText(" ", "oder", " "), colourLightGrey}, {"Pause", colourWhite},
                    {framedText(": ", "weiter", ",   "), colourLightGrey}, {"Escape", colourWhite},
                    {framedText(": ", "Ende"), colourLightGrey}};
    std::vector<Runs> lines;
    if (!raceOverlay.note.empty())
        lines.push_back({{fitted(raceOverlay.note, overlayTextSize, 500), colourLightGrey}});
    lines.push_back(help);
    paintPanel(screenTextIn("Hinweis", "Pause"), lines);  // the notice's title, not the key's name
}

// The note, a line of the panel for each of its lines.
void paintNotice() {
    std::vector<Runs> lines;
    for (size_t at = 0; at <= raceOverlay.note.size();) {
        const size_t end = std::min(raceOverlay.note.find('\n', at), raceOverlay.note.size());
        lines.push_back({{fitted(raceOverlay.note.substr(at, end - at), overlayTextSize,
                                 arenaInside.right - arenaInside.left - 60),
                          lines.empty() ? colourWhite : colourLightGrey}});
        at = end + 1;
    }
    paintPanel("", lines);
}

// A watched race at double pace: "2x" in the arena's top right corner.
void paintDoublePace() {
    canvas.spareStarts = false;
    PlacedRuns mark = placeRuns({{"2x", colourWhite}}, 3);
    moveInkTo(mark, arenaInside.right - 8 - (mark.ink.right - mark.ink.left), arenaInside.top + 8);
    dim(grown(mark.ink, 5));
    paintBold(mark);
}

}  // namespace

void drawRaceOverlay(uint8_t* texels, int pitch) {
    const bool paceMark = raceOverlay.watching && raceOverlay.doublePace && !raceOverlay.classic;
    if (raceOverlay.scene == OverlayScene::none && !paceMark) return;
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
        case OverlayScene::start: paintStart(layOutStart()); break;
        case OverlayScene::paused: paintPaused(); break;
        case OverlayScene::end:
            if (!raceOverlay.watching) paintEnd();
            break;
        case OverlayScene::notice: paintNotice(); break;
    }
    if (paceMark) paintDoublePace();
}
