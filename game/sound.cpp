// sound.cpp: the sounds: loading, the music step of each screen, the effect
// cues. Music loops by polling: a clip that has ended is started again by the
// next frame's step.
#include "sound.hpp"

#include "assets.hpp"

static SoundHandle load_sound(AssetId id) {
    Asset clip = asset(id);
    return plat_load_sound_wav(clip.data, static_cast<int>(clip.size));
}

void load_sounds(Sounds &sounds) {
#define BRENK_ASSET(id, name)
#define BRENK_SOUND(id, name) sounds.name = load_sound(ASSET_##id);
#include "asset_list.inc"
}

//----------------------------------------------------------------------------------
// Music
//----------------------------------------------------------------------------------

// Title, or settings and the level list: start this screen's music unless the
// ending music is still playing, and stop the other screen's music.
static void menu_music_step(SoundHandle own, SoundHandle other, SoundHandle ending) {
    if (plat_is_sound_playing(own)) return;
    if (!plat_is_sound_playing(ending)) plat_play_sound(own);
    plat_stop_sound(other);
}

void update_music(Game &game) {
    const Sounds &s = game.sounds;
    switch (game.screen) {
    case TITLE: menu_music_step(s.title_music, s.menu_music, s.ending_music); break;
    case SETTINGS:
    case LEVEL_SELECT: menu_music_step(s.menu_music, s.title_music, s.ending_music); break;
    case PLAYING:
        if (plat_is_sound_playing(s.menu_music)) plat_stop_sound(s.menu_music);
        if (plat_is_sound_playing(s.title_music)) plat_stop_sound(s.title_music);
        if (plat_is_sound_playing(s.lava_sound) && !game.player.dead) plat_stop_sound(s.lava_sound);
        if (is_final_level(game.current_level) && !plat_is_sound_playing(s.ending_music))
            plat_play_sound(s.ending_music);
        break;
    }
}

//----------------------------------------------------------------------------------
// Effect cues
//----------------------------------------------------------------------------------

void cue_lava(const Sounds &sounds) {
    if (!plat_is_sound_playing(sounds.lava_sound)) plat_play_sound(sounds.lava_sound);
}

void cue_spike(const Sounds &sounds) { plat_play_sound(sounds.spike_sound); }

void cue_contact(const Sounds &sounds) {
    if (!plat_is_sound_playing(sounds.contact_sound)) plat_play_sound(sounds.contact_sound);
}

void stop_lava(const Sounds &sounds) {
    if (plat_is_sound_playing(sounds.lava_sound)) plat_stop_sound(sounds.lava_sound);
}
