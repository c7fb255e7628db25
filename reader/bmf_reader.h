/* bmf_reader.h - read, measure and draw BMF bitmap fonts.

   Plain C99, no allocation, no dependency beyond <stddef.h>. Copy
   bmf_layout.h, bmf_reader.h and bmf_reader.c into a project, or link the
   library.

   A BMF file is a bitmap font for the single-byte codes 0 to 255:

     offset 0      header, 8 bytes: "FONT", GlyphCount, LineHeight, Ascent, Descent
     offset 8      N records of 6 bytes: Code, Advance, Left, Top, Right, Bottom,
                   in strictly ascending order of Code
     offset 8+6N   N glyph blocks: width, rows, then width x rows coverage bytes
                   (row after row from the top, no padding; 0 = no ink, 255 = full)

   Every field but the magic is one unsigned byte, so byte order never arises.
   docs/bmf-format.md describes the format in full, with a dump of a real file.

   Use:

     bmf_font font;                 (under 7 KB: static or on a roomy stack)
     bmf_error error;
     if (bmf_parse(&font, bytes, size, &error) != BMF_OK) {
         char text[BMF_ERROR_TEXT_SIZE];
         bmf_format_error(&error, text, sizeof text);   ("... at byte 1234")
         ...
     }
     bmf_draw(&font, (const unsigned char *)"Hello", 5, pixels, width, height,
              width, x, y + font.baseline, 255, BMF_BLEND_MAX);

   The font keeps pointers into the caller's bytes, which must outlive it and
   stay unchanged. Nothing here writes outside the buffers it is given, and no
   input, however malformed, makes bmf_parse read outside [bytes, bytes+size).

   Coordinates are pixels, x to the right, y down. Text is drawn with the
   pen on a baseline row: the first row below the baseline, just below the
   ink of a letter without descender (the cell's row Ascent, in the format's
   terms). A glyph's bitmap has its left column left pixels right of the pen
   and its top row rise rows above the baseline row; the pen then moves right
   by advance pixels. */

#ifndef BMF_READER_H
#define BMF_READER_H

#include <stddef.h>

#include "bmf_layout.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The format's sizes (BMF_HEADER_SIZE, BMF_RECORD_SIZE, BMF_CODE_COUNT...)
   and its placement rule are in bmf_layout.h. */

/* What bmf_parse says; BMF_OK is 0, every other value names the first
   problem found, in the order the file is read. */
typedef enum bmf_result {
    BMF_OK = 0,
    /* A null font or error pointer, or null bytes with a size above 0. */
    BMF_ERR_ARGUMENT,
    /* Fewer than 8 bytes: no complete header. */
    BMF_ERR_SHORT_HEADER,
    /* The first four bytes are not "FONT". */
    BMF_ERR_MAGIC,
    /* The file ends inside the records that GlyphCount announces. */
    BMF_ERR_RECORDS_TRUNCATED,
    /* A record's code is not greater than the code of the record before it. */
    BMF_ERR_CODE_ORDER,
    /* The file ends inside a glyph block (its two size bytes or its pixels). */
    BMF_ERR_BLOCK_TRUNCATED,
    /* A block's width byte differs from its record's Right - Left (mod 256). */
    BMF_ERR_WIDTH_MISMATCH,
    /* A block's rows byte differs from its record's Bottom - Top (mod 256). */
    BMF_ERR_ROWS_MISMATCH,
    /* Bytes follow the last glyph block. */
    BMF_ERR_TRAILING_BYTES
} bmf_result;

/* Room for any text that bmf_format_error writes, terminator included. */
#define BMF_ERROR_TEXT_SIZE 128

/* Why a file was refused. */
typedef struct bmf_error {
    /* The first problem; BMF_OK when the file was accepted. */
    bmf_result code;
    /* Byte offset in the file where the problem is: the field, record or
       block at fault, or the file's size where it ends too early. */
    size_t offset;
    /* The code of the glyph concerned, or -1 when the problem is not one
       glyph's (header, trailing bytes). */
    int glyph_code;
    /* A short fixed text naming the problem, without the offset
       ("glyph block runs past the end of the file"). Never null. */
    const char *text;
} bmf_error;

/* One glyph: its record's bytes as stored, its block, and what they mean in
   pixels for drawing. */
typedef struct bmf_glyph {
    /* The character code, 0 to 255. For fonts converted from a Unicode
       charmap this is the code point U+0000 to U+00FF (ISO 8859-1). */
    unsigned char code;

    /* The record's bytes as stored in the file. */
    /* Advance: pen movement in whole pixels, rounded up, modulo 256. */
    unsigned char advance_byte;
    /* Left: column of the bitmap's left edge within the glyph's cell. The
       converter stores bitmap_left - MinLeft, where MinLeft (<= 0, the
       smallest bitmap_left of all glyphs of the font) is not stored; never
       negative. */
    unsigned char left;
    /* Top: row of the bitmap's top edge within the cell, whose top is Ascent
       pixels above the baseline: the header's Ascent byte minus the glyph's
       height above the baseline, modulo 256. Wraps ("negative") as soon as a
       glyph reaches higher than Ascent pixels, which happens at large sizes
       because Ascent is in font units / 64 and does not grow with the size. */
    unsigned char top;
    /* Right = Left + width and Bottom = Top + rows, modulo 256. */
    unsigned char right;
    unsigned char bottom;

    /* The block. */
    /* Bitmap size in pixels, from the block's two size bytes. */
    unsigned char width;
    unsigned char rows;
    /* width x rows coverage bytes inside the caller's buffer, rows top down,
       width bytes apart; null when the bitmap is empty. */
    const unsigned char *pixels;

    /* Derived for layout, in pixels. */
    /* Pen movement after the glyph: advance_byte, plus 256 where the stored
       byte has visibly wrapped (the bitmap's right edge lies more than 128
       pixels beyond it). */
    int advance;
    /* Rows from the baseline row up to the bitmap's top row (FreeType's
       bitmap_top): the top row is drawn at baseline_y - rise, and is below
       the baseline when rise <= 0. Recovered from the wrapped Top; see
       bmf_font.lowest_row. */
    int rise;
} bmf_glyph;

/* A parsed file. All fields are set by bmf_parse; read them, do not change
   them. */
typedef struct bmf_font {
    /* The header bytes as stored. */
    /* GlyphCount: the number of glyphs, modulo 256. */
    unsigned char count_byte;
    /* LineHeight = (height + 63) / 64, Ascent = (ascender + 63) / 64 and
       Descent = (63 - descender) / 64 from the face's design metrics in font
       units: NOT pixels, and the same at every size. Ascent is still the
       reference of every record's Top; LineHeight and Descent are carried
       only. All three are modulo 256. */
    unsigned char line_height;
    unsigned char ascent;
    unsigned char descent;

    /* The number of glyphs, 0 to 256. A GlyphCount of 0 followed by more
       than the header is read as 256 glyphs, which is what a converter that
       stores the count's low 8 bits writes for a face with every code. */
    int glyph_count;
    /* The glyphs in file order, which is ascending order of code. */
    bmf_glyph glyphs[BMF_CODE_COUNT];
    /* For each code, its index in glyphs, or -1 when the font lacks it. */
    short index[BMF_CODE_COUNT];

    /* Line layout in pixels, derived from the glyphs' bitmaps (the header
       holds no pixel metrics). All 0 for a font without ink. */
    /* From a line's top row to its baseline row: the largest rise of any
       glyph with pixels. A line whose top row is y has baseline_y =
       y + baseline. */
    int baseline;
    /* From one line's top row to the next: every row that any glyph's ink
       reaches, so that the ink of two lines never overlaps. */
    int line_advance;
    /* The height above the baseline row of the lowest row any glyph's ink
       reaches: 1 for ink that ends just above the baseline, 0 for ink that
       reaches one row below it, -2 for a descender of 3 rows.

       Every glyph's Ascent - Top, and so its rise, is known modulo 256 only.
       The rows that the glyphs of one font at one size cover overlap into one
       band (descenders, x-height, capitals, accents); the reader takes the
       interpretation in which they form the shortest band, the rows no glyph
       covers being where the values wrapped, and places that band so that
       its lowest row lies between 128 rows below the baseline row and 127
       above. That is exact whenever the ink spans fewer than 256 rows and
       its lowest row is at most 128 rows below the baseline row. */
    int lowest_row;
} bmf_font;

/* Checks the whole of size bytes and, when they are a valid BMF file, fills
   font. Returns BMF_OK, or the first problem (also in error). The checks:
   the magic; the records that GlyphCount announces all present; codes
   strictly ascending; every block present in full, its width and rows equal
   to its record's Right - Left and Bottom - Top (mod 256); no byte after the
   last block. On failure font holds no glyph (glyph_count 0, every index
   -1). error may not be null. */
bmf_result bmf_parse(bmf_font *font, const void *bytes, size_t size, bmf_error *error);

/* Writes "<text> (glyph <code>) at byte <offset>" (the glyph part when there
   is one) into buffer, truncated to size - 1 bytes and terminated; returns
   buffer. BMF_ERROR_TEXT_SIZE bytes always suffice. */
char *bmf_format_error(const bmf_error *error, char *buffer, size_t size);

/* The fixed text of a result ("not a BMF file: no FONT magic"). */
const char *bmf_result_text(bmf_result code);

/* The glyph of a code, or null when the font lacks it. */
const bmf_glyph *bmf_find(const bmf_font *font, int code);

/* What a string covers, in pixels, x right and y down. */
typedef struct bmf_extent {
    /* Where the pen ends: the sum of the advances. */
    long long advance;
    /* The bounding box of all ink: columns [ink_left, ink_right) from the
       pen's start, rows [ink_top, ink_bottom) from the baseline row (ink_top
       = -(largest rise)). All 0 when the string leaves no ink. */
    long long ink_left;
    long long ink_right;
    int ink_top;
    int ink_bottom;
    /* Bytes of the string whose code the font lacks (skipped, no advance). */
    size_t missing;
} bmf_extent;

/* Measures length bytes of text (codes, not necessarily terminated). */
void bmf_measure(const bmf_font *font, const unsigned char *text, size_t length, bmf_extent *extent);

/* How a glyph's coverage a (0 to 255) meets a destination pixel d. */
typedef enum bmf_blend {
    /* d = max(d, a * ink / 255, rounded): builds a coverage mask; overlapping
       glyphs never add up. */
    BMF_BLEND_MAX = 0,
    /* d = (d * (255 - a) + ink * a) / 255, rounded: paints ink over what is
       there, a as its opacity. */
    BMF_BLEND_ALPHA = 1
} bmf_blend;

/* Draws length bytes of text with the pen starting at column x on the
   baseline row baseline_y, into an 8-bit grayscale image of width x height pixels whose
   rows are stride bytes apart ((height - 1) x stride + width bytes). Everything outside the image is clipped;
   codes the font lacks are skipped. Any x and baseline_y are safe, however
   far outside the image. bmf_measure tells where the pen ends. */
void bmf_draw(const bmf_font *font, const unsigned char *text, size_t length, unsigned char *image, int width,
              int height, size_t stride, int x, int baseline_y, unsigned char ink, bmf_blend blend);

/* Draws one glyph with the pen at column x on the baseline row baseline_y,
   as bmf_draw does. */
void bmf_draw_glyph(const bmf_glyph *glyph, unsigned char *image, int width, int height, size_t stride,
                    long long x, int baseline_y, unsigned char ink, bmf_blend blend);

#ifdef __cplusplus
}
#endif

#endif /* BMF_READER_H */
