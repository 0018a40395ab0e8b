// The race operations. runRace is the whole race; the others are its steps.
#pragma once

#include "race/worms.h"

void runRace();                     // one whole race, called by the main menu for "1"
void setupRace();                   // border, marks, worm reset, start pixels, start pause
bool runRacePass();                 // one race pass; false once the race has ended
void updateDirection(WormIndex i);  // normalise the heading, derive dirX and dirY
void stepWorm(WormIndex i);         // count the pass, step, collide, draw
void markCrash(WormIndex i);        // crashed, red box and "Crash!" in the status strip
void updateSpeed(WormIndex i);      // reserves, level reset, gauges
void readSteeringKeys();            // at most one waiting key, acting on the persons' worms
void steerComputers();              // wandering and look-ahead of the computers' worms
