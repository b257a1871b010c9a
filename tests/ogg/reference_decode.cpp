// An independent decode for the tests: libvorbis's own floating-point decoder writes a clip's
// frames to standard output as interleaved signed 16-bit little-endian samples. It runs as a
// program of its own because libvorbis and Tremor export the same names.
#include <vorbis/vorbisfile.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ogg_reference_decode clip.ogg\n");
        return 2;
    }
    OggVorbis_File stream;
    if (ov_fopen(argv[1], &stream) != 0) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    char buffer[8192];
    int section = 0;
    long bytes;
    while ((bytes = ov_read(&stream, buffer, sizeof buffer, 0, 2, 1, &section)) != 0) {
        if (bytes == OV_HOLE) continue;
        if (bytes < 0) break;
        std::fwrite(buffer, 1, size_t(bytes), stdout);
    }
    ov_clear(&stream);
    return 0;
}
