// The end pause's overlay: over the arena, below the race's own announcement,
// "NAME gewinnt!" (or the match), the standings (each worm's name in its
// colour and its wins, the match's target, today's wins from the results
// file if the game has any) and the keys that go on.
#pragma once

// Called by drawRaceOverlay in the end pause of a played race.
void paintEnd();
