// libjpeg, loaded with dlopen at the first JPEG image rather than by the program loader: a run that
// reads no JPEG never maps it. The functions the JPEG loader calls are defined here under their own
// names and forward to the library (lazy_library.h). Without the library, making a decompressor
// reports an error through the caller's error manager, as libjpeg reports any fault of a file, so
// every JPEG fails to load.
#include <cstddef>
#include <cstdio>

// jpeglib.h uses FILE and size_t without declaring them.
#include <jpeglib.h>

#include "platform/libraries/lazy_library.h"

VELORIN_LAZY_LIBRARY(jpegLibrary, "libjpeg.so.62")

#define JPEG(failure, result, name, parameters, arguments) \
    VELORIN_FORWARD(jpegLibrary, failure, result, name, parameters, arguments)
#define JPEG_VOID(name, parameters, arguments) VELORIN_FORWARD_VOID(jpegLibrary, name, parameters, arguments)

// The caller fills in the error manager's functions after this; without the library it stays as it is.
JPEG(err, jpeg_error_mgr*, jpeg_std_error, (jpeg_error_mgr * err), (err))

extern "C" void jpeg_CreateDecompress(j_decompress_ptr cinfo, int version, size_t structsize) {
    VELORIN_LAZY_TARGET(jpegLibrary, jpeg_CreateDecompress);
    if (target) return target(cinfo, version, structsize);
    cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
}

JPEG_VOID(jpeg_destroy_decompress, (j_decompress_ptr cinfo), (cinfo))
JPEG_VOID(jpeg_mem_src, (j_decompress_ptr cinfo, const unsigned char* inbuffer, unsigned long insize),
          (cinfo, inbuffer, insize))
JPEG(JPEG_SUSPENDED, int, jpeg_read_header, (j_decompress_ptr cinfo, boolean require_image),
     (cinfo, require_image))
JPEG(FALSE, boolean, jpeg_start_decompress, (j_decompress_ptr cinfo), (cinfo))
JPEG(0, JDIMENSION, jpeg_read_scanlines, (j_decompress_ptr cinfo, JSAMPARRAY scanlines, JDIMENSION max_lines),
     (cinfo, scanlines, max_lines))
JPEG(FALSE, boolean, jpeg_finish_decompress, (j_decompress_ptr cinfo), (cinfo))
