// sound.hpp: the sounds: loading them, which music plays on which screen,
// and the effect cues the gameplay and the global keys give.
#pragma once

#include "state.hpp"

// Loads the embedded clips, in the order of asset_list.inc.
void load_sounds(Sounds &sounds);

// The music step of the current screen, at the start of its drawing.
void update_music(Game &game);

// The body in lava: the lava sound starts unless it is already playing.
void cue_lava(const Sounds &sounds);

// The body on a spike: the spike sound starts.
void cue_spike(const Sounds &sounds);

// A new hand contact: the contact sound starts unless it is already playing.
void cue_contact(const Sounds &sounds);

// Leaving the level view with Escape silences the lava.
void stop_lava(const Sounds &sounds);
