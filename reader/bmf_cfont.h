/* bmf_cfont.h - draw bitmap fonts compiled into a program as const data.

   Plain C99, freestanding: no allocation, no library call, no division in
   the drawing loops (Cortex-M0 has no divider), nothing in .data or .bss.
   Copy bmf_cfont.h and bmf_cfont.c into a firmware project with the font.c
   and font.h that `quillorc convert FONT --format c --name IDENT` writes:

     #include "font.h"                        (declares: extern const bmf_cfont IDENT;)
     bmf_target target;
     bmf_target_init(&target, BMF_TARGET_RGB565, framebuffer, 240, 320, 480);
     target.color = 0xFFE0;                   (yellow)
     bmf_cfont_draw_utf8(&IDENT, &target, "Grüße", 7, 10, 10 + IDENT.ascender);

   The font is read where it lies (flash); drawing needs no copy of it and
   the stack only. A bmf_target is the one thing in RAM: under 64 bytes.

   Coordinates are pixels, x to the right, y down. Text is drawn with the pen
   on a baseline row, the first row below the ink of a letter without
   descender. A glyph's bitmap has its left column left pixels right of the
   pen and its top row rise rows above the baseline row; the pen then moves
   right by advance pixels. A line's top row is ascender rows above its
   baseline row; the next line's baseline is line_height rows further down.

   The same targets draw fonts read from BMF files (bmf_reader.h, bmf_draw_to). */

#ifndef BMF_CFONT_H
#define BMF_CFONT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One glyph of a compiled font: 5 bytes. */
typedef struct bmf_cglyph {
    /* Bitmap size in pixels. */
    unsigned char width;
    unsigned char rows;
    /* Pen to the bitmap's left column, in pixels. */
    signed char left;
    /* Baseline row up to the bitmap's top row (FreeType's bitmap_top). */
    signed char rise;
    /* Pen movement after the glyph. */
    unsigned char advance;
} bmf_cglyph;

/* A run of consecutive codes that the font holds. */
typedef struct bmf_crange {
    unsigned char first;
    /* Codes first to first + count - 1; count 0 stands for 256. */
    unsigned char count;
} bmf_crange;

/* A font compiled into the program. Everything is const and read in place. */
typedef struct bmf_cfont {
    /* Every glyph's pixels: glyph i's start at bitmaps + offset, where the
       offset is offsets16[i], or offsets32[i] when offsets16 is null. Each
       glyph's pixels begin on a byte; within a glyph they run row after row
       from the top, bpp bits each, the first pixel in the highest bits of a
       byte, with no padding at row ends. A value v means coverage
       v * 255 / (2^bpp - 1): 0 no ink, all ones full ink. */
    const unsigned char *bitmaps;
    const unsigned short *offsets16;
    const unsigned long *offsets32;
    /* The glyphs in ascending order of code. */
    const bmf_cglyph *glyphs;
    /* The codes held, in ascending order: the k-th code of the font is
       glyph k. */
    const bmf_crange *ranges;
    /* The Unicode character of each glyph (the font's charset), or null
       when code c stands for U+00c (Latin-1). */
    const unsigned short *unicode;
    unsigned short glyph_count;
    unsigned char range_count;
    /* Bits per pixel: 1, 2, 4 or 8. */
    unsigned char bpp;
    /* FreeType's size metrics in whole pixels: rows above the baseline row
       (ascender), rows from the baseline row down (descender, 0 or more),
       baseline to baseline (line_height). */
    unsigned char ascender;
    unsigned char descender;
    unsigned char line_height;
} bmf_cfont;

/* The kinds of image that drawing writes into. */
typedef enum bmf_target_format {
    /* One byte per pixel, 0 to 255; color is the ink level. */
    BMF_TARGET_GRAY8 = 0,
    /* One bit per pixel, the leftmost pixel in bit 7 of a byte; a pixel is
       set (color 1) or cleared (color 0) where coverage is 128 or more. */
    BMF_TARGET_MONO1,
    /* 16 bits per pixel, R5 G6 B5 in the CPU's byte order; color is the
       16-bit value. Blended by coverage. The image and its stride must be
       2-byte aligned, as unsigned short arrays are. */
    BMF_TARGET_RGB565,
    /* 4 bytes per pixel in memory order R, G, B, A; color is 0xRRGGBBAA.
       Blended by coverage times the color's alpha. */
    BMF_TARGET_RGBA8888,
    /* Nothing is written; pixel is called for every pixel with coverage. */
    BMF_TARGET_CALLBACK
} bmf_target_format;

/* How a glyph's coverage a (0 to 255) meets an 8-bit gray pixel d. The
   colour targets always blend (d * (255 - a) + color * a) / 255 per channel. */
typedef enum bmf_blend {
    /* d = max(d, a * ink / 255, rounded): builds a coverage mask; overlapping
       glyphs never add up. */
    BMF_BLEND_MAX = 0,
    /* d = (d * (255 - a) + ink * a) / 255, rounded: paints ink over what is
       there, a as its opacity. */
    BMF_BLEND_ALPHA = 1
} bmf_blend;

/* Where and how to draw. bmf_target_init fills it; then set color, blend,
   the clip rectangle or the callback as needed. */
typedef struct bmf_target {
    bmf_target_format format;
    bmf_blend blend;
    /* The image: height rows, stride bytes apart; null for the callback. */
    void *pixels;
    int width;
    int height;
    size_t stride;
    /* Only columns [clip_left, clip_right) and rows [clip_top, clip_bottom)
       are drawn, within the image. bmf_target_init sets the whole image. */
    int clip_left;
    int clip_top;
    int clip_right;
    int clip_bottom;
    unsigned long color;
    /* BMF_TARGET_CALLBACK: called with context, the pixel and its coverage
       (1 to 255). */
    void (*pixel)(void *context, int x, int y, unsigned coverage);
    void *context;
} bmf_target;

/* Sets every field: the format, the image, the clip to the whole image,
   color full ink (255, 1, 0xFFFF, 0xFFFFFFFF), blend BMF_BLEND_MAX and no
   callback. For BMF_TARGET_CALLBACK pixels may be null and width and height
   bound the clip. */
void bmf_target_init(bmf_target *target, bmf_target_format format, void *pixels, int width, int height,
                     size_t stride);

/* A glyph's bitmap in any of the layouts above, for the drawing core. */
typedef struct bmf_bitmap {
    const unsigned char *pixels;
    int width;
    int rows;
    int bpp;
    int left;
    int rise;
} bmf_bitmap;

/* Draws one bitmap with the pen at x on the baseline row baseline_y. Any x
   and baseline_y are safe, however far outside the image. */
void bmf_draw_bitmap(const bmf_target *target, const bmf_bitmap *bitmap, long long x, long long baseline_y);

/* The glyph of a code, or null when the font lacks it; its index in *index
   when index is not null. */
const bmf_cglyph *bmf_cfont_find(const bmf_cfont *font, int code, int *index);

/* The code that stands for a Unicode character in the font's charset, or -1. */
int bmf_cfont_code_of(const bmf_cfont *font, unsigned long character);

/* Decodes one UTF-8 character of text[0, length) at *at and moves *at past
   it. Returns the code point, or 0xFFFD for a malformed or cut-off sequence
   (then *at moves by one byte). length must be above *at. */
unsigned long bmf_utf8_next(const char *text, size_t length, size_t *at);

/* Draws length codes, with the pen starting at x on the baseline row
   baseline_y. A code 10 (line feed) starts a new line line_height rows down
   at x; codes the font lacks are skipped. Returns the pen's column at the
   end (on the last line). */
long long bmf_cfont_draw(const bmf_cfont *font, const bmf_target *target, const unsigned char *codes, size_t length,
                         long long x, long long baseline_y);

/* The same for UTF-8 text, each character through the font's charset; a
   character the charset or the font lacks is skipped. */
long long bmf_cfont_draw_utf8(const bmf_cfont *font, const bmf_target *target, const char *text, size_t length,
                              long long x, long long baseline_y);

/* What text covers, in pixels: see bmf_extent in bmf_reader.h. */
typedef struct bmf_cextent {
    /* The widest line's advance and the last line's pen end. */
    long long width;
    long long advance;
    /* Lines: 1 plus the line feeds. Height: from the first line's top row
       to the last line's lowest row, (lines - 1) * line_height + ascender
       + descender. */
    int lines;
    long long height;
    /* Characters (codes or UTF-8 characters) the font lacks. */
    size_t missing;
} bmf_cextent;

/* Measures as bmf_cfont_draw draws; utf8 non-zero reads text as UTF-8.
   A null font or text measures nothing; extent may not be null. */
void bmf_cfont_measure(const bmf_cfont *font, const char *text, size_t length, int utf8, bmf_cextent *extent);

/* The glyph's bitmap at index (as from bmf_cfont_find), for bmf_draw_bitmap. */
void bmf_cfont_bitmap(const bmf_cfont *font, int index, bmf_bitmap *bitmap);

#ifdef __cplusplus
}
#endif

#endif /* BMF_CFONT_H */
