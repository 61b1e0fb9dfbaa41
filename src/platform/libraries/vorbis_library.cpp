// libvorbisfile (with libvorbis and libogg below it), loaded with dlopen at the first Ogg Vorbis sound
// rather than by the program loader: a run that plays no such sound never maps them. The functions
// the sound decoder calls are defined here under their own names and forward to the library
// (lazy_library.h). Without the library every file fails to open, as a file that is no Ogg Vorbis
// stream does.
#include <vorbis/vorbisfile.h>

#include "platform/libraries/lazy_library.h"

VELORIN_LAZY_LIBRARY(vorbisfileLibrary, "libvorbisfile.so.3")

#define OV(failure, result, name, parameters, arguments) \
    VELORIN_FORWARD(vorbisfileLibrary, failure, result, name, parameters, arguments)

OV(OV_EFAULT, int, ov_open_callbacks,
   (void* datasource, OggVorbis_File* vf, const char* initial, long ibytes, ov_callbacks callbacks),
   (datasource, vf, initial, ibytes, callbacks))
OV(0, int, ov_clear, (OggVorbis_File * vf), (vf))
OV(nullptr, vorbis_info*, ov_info, (OggVorbis_File * vf, int link), (vf, link))
OV(OV_EINVAL, ogg_int64_t, ov_pcm_total, (OggVorbis_File * vf, int i), (vf, i))
OV(OV_EINVAL, long, ov_read,
   (OggVorbis_File * vf, char* buffer, int length, int bigendianp, int word, int sgned, int* bitstream),
   (vf, buffer, length, bigendianp, word, sgned, bitstream))
