// The race operations, one file each.
#pragma once

#include "race/worms.h"

void runRace();                  // race_loop.cpp: one whole race, called by the main menu for "1"
void setupRace();                // race_loop.cpp: border, marks, worm reset, start pixels, start pause
bool runRacePass();              // race_loop.cpp: one race pass; false once the race has ended
void updateDirection(WormIndex i);  // direction.cpp: normalise the heading, derive dirX and dirY
void stepWorm(WormIndex i);      // worm_step.cpp: count the pass, step, collide, draw
void markCrash(WormIndex i);     // worm_step.cpp: crashed, red box and "Crash!" in the status strip
void updateSpeed(WormIndex i);   // speed.cpp: reserves, level reset, gauges
void readSteeringKeys();         // steering_keys.cpp: at most one waiting key, acting on worms 1 and 2
void steerComputers();           // computer_steering.cpp: wandering and look-ahead of worms 3 and 4
