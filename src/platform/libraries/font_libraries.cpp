// fontconfig and FreeType, loaded with dlopen when the first font is looked up or opened rather than
// by the program loader: a run that draws no system font (most headless runs, and every start-up
// until the first text) never maps them nor the libraries below them (expat, brotli).
//
// The functions of theirs the platform calls are defined here under their own names and forward to
// the library (lazy_library.h), so fonts.cpp and font_face.cpp call them as usual. A library that cannot
// be loaded is reported once on stderr; its functions then fail as they do when no font is found.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>

#include <cstdarg>

#include "platform/libraries/lazy_library.h"
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

VELORIN_LAZY_LIBRARY(fontconfigLibrary, "libfontconfig.so.1")
VELORIN_LAZY_LIBRARY(freetypeLibrary, "libfreetype.so.6")

#define FC(failure, result, name, parameters, arguments) \
    VELORIN_FORWARD(fontconfigLibrary, failure, result, name, parameters, arguments)
#define FT(failure, result, name, parameters, arguments) \
    VELORIN_FORWARD(freetypeLibrary, failure, result, name, parameters, arguments)

FC(FcFalse, FcBool, FcInit, (void), ())
VELORIN_FORWARD_VOID(fontconfigLibrary, FcFini, (void), ())
FC(nullptr, FcConfig*, FcConfigGetCurrent, (void), ())
FC(FcFalse, FcBool, FcConfigParseAndLoadFromMemory,
   (FcConfig * config, const FcChar8* buffer, FcBool complain), (config, buffer, complain))
FC(FcFalse, FcBool, FcConfigSubstitute, (FcConfig * config, FcPattern* p, FcMatchKind kind),
   (config, p, kind))
VELORIN_FORWARD_VOID(fontconfigLibrary, FcDefaultSubstitute, (FcPattern * pattern), (pattern))
FC(nullptr, FcFontSet*, FcFontList, (FcConfig * config, FcPattern* p, FcObjectSet* os), (config, p, os))
FC(nullptr, FcPattern*, FcFontMatch, (FcConfig * config, FcPattern* p, FcResult* result), (config, p, result))
VELORIN_FORWARD_VOID(fontconfigLibrary, FcFontSetDestroy, (FcFontSet * s), (s))
FC(FcLangDifferentLang, FcLangResult, FcLangSetHasLang, (const FcLangSet* ls, const FcChar8* lang),
   (ls, lang))
FC(nullptr, FcObjectSet*, FcObjectSetVaBuild, (const char* first, va_list va), (first, va))
VELORIN_FORWARD_VOID(fontconfigLibrary, FcObjectSetDestroy, (FcObjectSet * os), (os))
FC(FcFalse, FcBool, FcPatternAddInteger, (FcPattern * p, const char* object, int i), (p, object, i))
FC(FcFalse, FcBool, FcPatternAddString, (FcPattern * p, const char* object, const FcChar8* s), (p, object, s))
FC(nullptr, FcPattern*, FcPatternCreate, (void), ())
VELORIN_FORWARD_VOID(fontconfigLibrary, FcPatternDestroy, (FcPattern * p), (p))
FC(FcResultNoMatch, FcResult, FcPatternGetBool, (const FcPattern* p, const char* object, int n, FcBool* b),
   (p, object, n, b))
FC(FcResultNoMatch, FcResult, FcPatternGetInteger, (const FcPattern* p, const char* object, int n, int* i),
   (p, object, n, i))
FC(FcResultNoMatch, FcResult, FcPatternGetLangSet,
   (const FcPattern* p, const char* object, int n, FcLangSet** ls), (p, object, n, ls))
FC(FcResultNoMatch, FcResult, FcPatternGetString,
   (const FcPattern* p, const char* object, int n, FcChar8** s), (p, object, n, s))
FC(1, int, FcStrCmpIgnoreCase, (const FcChar8* s1, const FcChar8* s2), (s1, s2))

// The variadic builder goes through its va_list form.
extern "C" FcObjectSet* FcObjectSetBuild(const char* first, ...) {
    va_list va;
    va_start(va, first);
    FcObjectSet* set = FcObjectSetVaBuild(first, va);
    va_end(va);
    return set;
}

FT(FT_Err_Cannot_Open_Resource, FT_Error, FT_Init_FreeType, (FT_Library * library), (library))
FT(FT_Err_Invalid_Library_Handle, FT_Error, FT_Done_FreeType, (FT_Library library), (library))
FT(FT_Err_Invalid_Library_Handle, FT_Error, FT_New_Memory_Face,
   (FT_Library library, const FT_Byte* file_base, FT_Long file_size, FT_Long face_index, FT_Face* aface),
   (library, file_base, file_size, face_index, aface))
FT(FT_Err_Invalid_Face_Handle, FT_Error, FT_Done_Face, (FT_Face face), (face))
FT(FT_Err_Invalid_Face_Handle, FT_Error, FT_Request_Size, (FT_Face face, FT_Size_Request req), (face, req))
VELORIN_FORWARD_VOID(freetypeLibrary, FT_Set_Transform, (FT_Face face, FT_Matrix* matrix, FT_Vector* delta),
                     (face, matrix, delta))
FT(FT_Err_Invalid_Face_Handle, FT_Error, FT_Load_Char,
   (FT_Face face, FT_ULong char_code, FT_Int32 load_flags), (face, char_code, load_flags))
FT(FT_Err_Invalid_Slot_Handle, FT_Error, FT_Render_Glyph, (FT_GlyphSlot slot, FT_Render_Mode render_mode),
   (slot, render_mode))
VELORIN_FORWARD_VOID(freetypeLibrary, FT_GlyphSlot_Embolden, (FT_GlyphSlot slot), (slot))
FT(nullptr, void*, FT_Get_Sfnt_Table, (FT_Face face, FT_Sfnt_Tag tag), (face, tag))
FT(0, FT_Long, FT_MulFix, (FT_Long a, FT_Long b), (a, b))
