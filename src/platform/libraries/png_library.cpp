// libpng, loaded with dlopen at the first PNG image read or written rather than by the program loader:
// a run that reads no PNG and takes no screenshot never maps it (nor the zlib below it; the engine's
// own zlib is linked in). The functions the PNG loader and writers call are defined here under their
// own names and forward to the library (lazy_library.h). Without the library no read or write
// structure can be made, so every PNG fails to load or save, as a damaged file does; the functions
// that take such a structure are never reached then.
#include <png.h>

#include <cstdlib>
#include <cstring>

#include "platform/libraries/lazy_library.h"

VELORIN_LAZY_LIBRARY(pngLibrary, "libpng16.so.16")

#define PNG(failure, result, name, parameters, arguments) \
    VELORIN_FORWARD(pngLibrary, failure, result, name, parameters, arguments)
#define PNG_VOID(name, parameters, arguments) VELORIN_FORWARD_VOID(pngLibrary, name, parameters, arguments)
// libpng's error exits never return; without a structure from the library they cannot be reached.
#define PNG_NORETURN_FORWARD(name, parameters, arguments) \
    extern "C" void name parameters {                     \
        VELORIN_LAZY_TARGET(pngLibrary, name);            \
        if (target) target arguments;                     \
        std::abort();                                     \
    }

// Image loaders ask this of every file whose kind they look for; answering it needs no library, and
// a run that reads only JPEGs would otherwise load libpng to be told no. libpng's own rules: at most
// the eight signature bytes, from `start`; 0 when they match.
extern "C" int png_sig_cmp(png_const_bytep sig, size_t start, size_t num_to_check) {
    static const png_byte signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (num_to_check > 8) num_to_check = 8;
    if (start > 7) return -1;
    if (start + num_to_check > 8) num_to_check = 8 - start;
    return std::memcmp(sig + start, signature + start, num_to_check);
}

// Structures and errors.
PNG(nullptr, png_structp, png_create_read_struct,
    (png_const_charp user_png_ver, png_voidp error_ptr, png_error_ptr error_fn, png_error_ptr warn_fn),
    (user_png_ver, error_ptr, error_fn, warn_fn))
PNG(nullptr, png_structp, png_create_write_struct,
    (png_const_charp user_png_ver, png_voidp error_ptr, png_error_ptr error_fn, png_error_ptr warn_fn),
    (user_png_ver, error_ptr, error_fn, warn_fn))
PNG(nullptr, png_infop, png_create_info_struct, (png_const_structrp png_ptr), (png_ptr))
PNG_VOID(png_destroy_read_struct,
         (png_structpp png_ptr_ptr, png_infopp info_ptr_ptr, png_infopp end_info_ptr_ptr),
         (png_ptr_ptr, info_ptr_ptr, end_info_ptr_ptr))
PNG_VOID(png_destroy_write_struct, (png_structpp png_ptr_ptr, png_infopp info_ptr_ptr),
         (png_ptr_ptr, info_ptr_ptr))
PNG(nullptr, jmp_buf*, png_set_longjmp_fn,
    (png_structrp png_ptr, png_longjmp_ptr longjmp_fn, size_t jmp_buf_size),
    (png_ptr, longjmp_fn, jmp_buf_size))
PNG_NORETURN_FORWARD(png_longjmp, (png_const_structrp png_ptr, int val), (png_ptr, val))
PNG_NORETURN_FORWARD(png_error, (png_const_structrp png_ptr, png_const_charp error_message),
                     (png_ptr, error_message))

// Input and output.
PNG_VOID(png_init_io, (png_structrp png_ptr, png_FILE_p fp), (png_ptr, fp))
PNG_VOID(png_set_read_fn, (png_structrp png_ptr, png_voidp io_ptr, png_rw_ptr read_data_fn),
         (png_ptr, io_ptr, read_data_fn))
PNG_VOID(png_set_write_fn,
         (png_structrp png_ptr, png_voidp io_ptr, png_rw_ptr write_data_fn, png_flush_ptr output_flush_fn),
         (png_ptr, io_ptr, write_data_fn, output_flush_fn))
PNG(nullptr, png_voidp, png_get_io_ptr, (png_const_structrp png_ptr), (png_ptr))

// Reading.
PNG_VOID(png_read_info, (png_structrp png_ptr, png_inforp info_ptr), (png_ptr, info_ptr))
PNG_VOID(png_read_update_info, (png_structrp png_ptr, png_inforp info_ptr), (png_ptr, info_ptr))
PNG_VOID(png_read_image, (png_structrp png_ptr, png_bytepp image), (png_ptr, image))
PNG_VOID(png_read_end, (png_structrp png_ptr, png_inforp info_ptr), (png_ptr, info_ptr))
PNG(0, png_uint_32, png_get_image_width, (png_const_structrp png_ptr, png_const_inforp info_ptr),
    (png_ptr, info_ptr))
PNG(0, png_uint_32, png_get_image_height, (png_const_structrp png_ptr, png_const_inforp info_ptr),
    (png_ptr, info_ptr))
PNG(0, png_byte, png_get_bit_depth, (png_const_structrp png_ptr, png_const_inforp info_ptr),
    (png_ptr, info_ptr))
PNG(0, png_byte, png_get_color_type, (png_const_structrp png_ptr, png_const_inforp info_ptr),
    (png_ptr, info_ptr))
PNG(0, size_t, png_get_rowbytes, (png_const_structrp png_ptr, png_const_inforp info_ptr), (png_ptr, info_ptr))
PNG(0, png_uint_32, png_get_valid, (png_const_structrp png_ptr, png_const_inforp info_ptr, png_uint_32 flag),
    (png_ptr, info_ptr, flag))
PNG(0, png_uint_32, png_get_tRNS,
    (png_const_structrp png_ptr, png_inforp info_ptr, png_bytep* trans_alpha, int* num_trans,
     png_color_16p* trans_color),
    (png_ptr, info_ptr, trans_alpha, num_trans, trans_color))

// Transformations.
PNG_VOID(png_set_bgr, (png_structrp png_ptr), (png_ptr))
PNG_VOID(png_set_expand_gray_1_2_4_to_8, (png_structrp png_ptr), (png_ptr))
PNG_VOID(png_set_filler, (png_structrp png_ptr, png_uint_32 filler, int flags), (png_ptr, filler, flags))
PNG_VOID(png_set_gray_to_rgb, (png_structrp png_ptr), (png_ptr))
PNG(1, int, png_set_interlace_handling, (png_structrp png_ptr), (png_ptr))
PNG_VOID(png_set_palette_to_rgb, (png_structrp png_ptr), (png_ptr))
PNG_VOID(png_set_strip_16, (png_structrp png_ptr), (png_ptr))
PNG_VOID(png_set_tRNS_to_alpha, (png_structrp png_ptr), (png_ptr))

// Writing.
PNG_VOID(png_set_IHDR,
         (png_const_structrp png_ptr, png_inforp info_ptr, png_uint_32 width, png_uint_32 height,
          int bit_depth, int color_type, int interlace_method, int compression_method, int filter_method),
         (png_ptr, info_ptr, width, height, bit_depth, color_type, interlace_method, compression_method,
          filter_method))
PNG_VOID(png_set_text,
         (png_const_structrp png_ptr, png_inforp info_ptr, png_const_textp text_ptr, int num_text),
         (png_ptr, info_ptr, text_ptr, num_text))
PNG_VOID(png_set_compression_level, (png_structrp png_ptr, int level), (png_ptr, level))
PNG_VOID(png_set_filter, (png_structrp png_ptr, int method, int filters), (png_ptr, method, filters))
PNG_VOID(png_write_info, (png_structrp png_ptr, png_const_inforp info_ptr), (png_ptr, info_ptr))
PNG_VOID(png_write_row, (png_structrp png_ptr, png_const_bytep row), (png_ptr, row))
PNG_VOID(png_write_image, (png_structrp png_ptr, png_bytepp image), (png_ptr, image))
PNG_VOID(png_write_end, (png_structrp png_ptr, png_inforp info_ptr), (png_ptr, info_ptr))
