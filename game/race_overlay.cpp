// The overlay's state and its scenes but the start's (start_overlay) and the
// end's (end_overlay): what the game's backend asks to show, the notice over
// a paused race and the mark of a watched race at double pace.
#include "game/race_overlay.h"

#include <algorithm>
#include <cmath>

#include "game/end_overlay.h"
#include "game/gamepad.h"
#include "game/options.h"
#include "game/overlay_paint.h"
#include "game/start_overlay.h"
#include "platform/colours.h"
#include "platform/key_queue.h"
#include "platform/stroke_font.h"
#include "race/player_keys.h"
#include "state/settings.h"

RaceOverlay raceOverlay{};

namespace {

// Player p's heading once the race has read the keys queued now: each turn
// key moves it by the turn step, as readSteeringKeys and updateDirection will.
uint16_t headingAfterQueuedTurns(WormIndex p) {
    const int step = gameSettings.turnStep;
    int heading = worms[p].heading % 360;
    const auto turn = [&](uint8_t code) {
        if (code == playerKeys[p].left) heading -= step;
        if (code == playerKeys[p].right) heading += step;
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
    if (gameOptions.classic) scene = OverlayScene::none;
    const int countdown = scene == OverlayScene::start ? countdownSecond(millisLeft) : 0;
    bool changed = scene != raceOverlay.scene || countdown != raceOverlay.countdown;
    if (scene == OverlayScene::start) {
        for (WormIndex p = 1; p <= 2; ++p) {
            const uint16_t aimed = headingAfterQueuedTurns(p);
            std::string pad = gamepadDriving(uint8_t(p));
            changed = changed || aimed != raceOverlay.aimed[p] || pad != raceOverlay.pads[p];
            raceOverlay.aimed[p] = aimed;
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

namespace {

void paintPaused() {
    canvas.spareStarts = false;
    PlacedRuns title = placeRuns({{"Pause", colourWhite}}, 4);
    PlacedRuns help = placeRuns({{"p", colourWhite}, {" oder ", colourLightGrey}, {"Pause", colourWhite},
                                 {": weiter,   ", colourLightGrey}, {"Escape", colourWhite},
                                 {": Ende", colourLightGrey}});
    const int titleW = title.ink.right - title.ink.left;
    const int helpW = help.ink.right - help.ink.left;
    const int titleH = title.ink.bottom - title.ink.top;
    const int helpH = help.ink.bottom - help.ink.top;
    const int width = std::max(titleW, helpW) + 48;
    const int height = titleH + helpH + 14 + 2 * 16;
    const Box panel{(screenWidth - width) / 2, (arenaInside.top + arenaInside.bottom - height) / 2,
                    (screenWidth - width) / 2 + width, (arenaInside.top + arenaInside.bottom - height) / 2 + height};
    moveInkTo(title, (screenWidth - titleW) / 2, panel.top + 16);
    moveInkTo(help, (screenWidth - helpW) / 2, title.ink.bottom + 14);
    dim(panel);
    canvas.colour = argb(colourDarkGrey);
    frame(panel);
    paint(title);
    paint(help);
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
    const bool paceMark = raceOverlay.watching && raceOverlay.doublePace && !gameOptions.classic;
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
    }
    if (paceMark) paintDoublePace();
}
