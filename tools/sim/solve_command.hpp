// solve_command.hpp: the level tools of brenk-sim.
//
//   brenk-sim solve LEVEL OUT [BEAM]   searches a run through table row LEVEL
//                                      and writes it to OUT as a replay
//   brenk-sim solve game OUT [BEAM]    the same for the whole game from the
//                                      title: every level, confirmed, in order
//   brenk-sim map LEVEL [REPLAY] OUT   draws the whole level (and the body's
//                                      path in the replay) into the PNG OUT
#pragma once

// The usage lines of the two commands.
const char *level_command_usage();

// Runs `solve` or `map` (argv[1]); returns the exit status.
int level_command(int argc, char **argv);
