// The two sets of I/O callbacks through which the stream decoder reads an "ogg" clip: a loose
// clip file (data source: where its FileHandle is kept) or a clip inside the voice pack (data
// source: its PackStream).
#pragma once

#include <tremor/ivorbisfile.h>

namespace parlando {

extern const ov_callbacks looseFileCallbacks;
extern const ov_callbacks packStreamCallbacks;

}  // namespace parlando
