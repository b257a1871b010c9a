#include "playback/decoder_table.h"

namespace parlando {

const DecoderTableRow decoderTable[DecoderTableRows] = {
    {"at3", nullptr},
    {"ogg", nullptr},
    {"wav", initWavDecoder},
};

}  // namespace parlando
