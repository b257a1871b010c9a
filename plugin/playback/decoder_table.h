// The formats the plug-in plays, in the order start-up probes them.
#pragma once

#include "playback/clip_decoder.h"

namespace parlando {

struct DecoderTableRow {
    char name[4];      // "at3", "ogg", "wav" and a zero byte
    DecoderInit init;  // null while the format is not built in
};

inline constexpr int DecoderTableRows = 3;
extern const DecoderTableRow decoderTable[DecoderTableRows];

int initAt3Decoder(ClipDecoder* decoder);
int initOggDecoder(ClipDecoder* decoder);
int initWavDecoder(ClipDecoder* decoder);

}  // namespace parlando
