// Each of the game's sounds as a recipe: the sound effects (synth_effects.cpp) and the music
// (synth_music.cpp). synth_sounds.cpp names them with their files. Internal to the audio folder.
#pragma once

#include "platform/audio/device_pcm.h"

namespace ny::game_sound {

// Footsteps (four variations, 0 to 3, of each ground) and landings.
PcmData footstep_gravel(int variation);
PcmData footstep_grass(int variation);
PcmData landing(bool grass);

// The gun, pick-ups, doors and webs.
PcmData gunshot();
PcmData dry_click();
PcmData key_pickup();
PcmData door();
PcmData web();

// The interface.
PcmData button_click();
PcmData lock_accept();
PcmData hint();

// Lamps and trains.
PcmData lamp_hum();
PcmData train_rumble();
PcmData train_horn();

// The monster.
PcmData spider_hiss();
PcmData spider_screech();
PcmData spider_steps();

// The music: the yard's loop and the chase's.
PcmData music_level();
PcmData music_chase();

}  // namespace ny::game_sound
