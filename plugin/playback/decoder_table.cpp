/*
 * Ties each format name to the routine that installs its decoder.
 */
#include "playback/decoder_table.h"

namespace parlando {

const DecoderTableRow decoderTable[DecoderTableRows] = {
    {"at3", initAt3Decoder},
    {"ogg", initOggDecoder},
    {"wav", initWavDecoder},
};

}  // namespace parlando
