// solve_command.hpp: the level tools of brenk-sim.
//
//   brenk-sim solve LEVEL OUT [OPTIONS]  searches a run through table row
//                                      LEVEL and writes it to OUT as a replay
//   brenk-sim solve game OUT [OPTIONS]   the same for the whole game from the
//                                      title: every level, confirmed, in order
//     --fps 60|144      the slow hand at that frame rate (hand.hpp); default 60
//     --hold FRAMES     frames a decision is held at least
//     --motion PX       raw mouse pixels per axis in one frame, at most
//     --change PX       change of that motion from one frame to the next, at most
//     --reversals N     changes of direction per axis in any one second, at most
//     --frame-time S    seconds per frame
//     --share X         the share of the pass time to aim for (default 0.8)
//     --beam N          candidates kept after each decision (default 150)
//   brenk-sim map LEVEL [REPLAY] OUT   draws the whole level (and the body's
//                                      path in the replay) into the PNG OUT
#pragma once

// The usage lines of the two commands.
const char *level_command_usage();

// Runs `solve` or `map` (argv[1]); returns the exit status.
int level_command(int argc, char **argv);
