// The sound set-up shared by the sound fuzz targets (WAV, Ogg Vorbis).
#pragma once

// Opens OpenAL's loopback device, which needs no sound card, and starts the
// sound manager on it (stereo, 16 bits, 22050 Hz) with the fewest sources it
// takes, so that a restart costs little; aborts when either fails. At exit
// the manager shuts down and the device closes.
void FuzzStartSound();
// Starts the sound manager again on the device, after a Shutdown.
void FuzzRestartSound();
// Mixes frames of the device's output, as a sound card would ask for them.
void FuzzMixSound(int frames);
