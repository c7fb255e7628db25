/* bmf_layout.h - the BMF format's fixed sizes and limits, and the rule by
   which a reader recovers a glyph's placement from the one-byte fields.

   Plain C99, header only, no dependency beyond <stddef.h>. The converter
   includes it too: what it writes is checked against the very rule that
   bmf_reader.c reads with, so the two cannot drift apart. */

#ifndef BMF_LAYOUT_H
#define BMF_LAYOUT_H

#include <stddef.h>

/* The fixed sizes of the format, in bytes. */
#define BMF_HEADER_SIZE 8
#define BMF_RECORD_SIZE 6
#define BMF_BLOCK_HEADER_SIZE 2
/* The magic that opens every file, "FONT", and its length. */
#define BMF_MAGIC "FONT"
#define BMF_MAGIC_SIZE 4
/* Codes are bytes: a file holds at most one glyph per code. */
#define BMF_CODE_COUNT 256
/* What the one-byte fields can say without doubt: a count of glyphs (0 would
   also be read as 256) and a block's width and rows. */
#define BMF_MAX_GLYPH_COUNT 255
#define BMF_MAX_BITMAP_SIDE 255
/* The largest file the format can describe: 256 records and 256 blocks of
   255 x 255 pixels. */
#define BMF_MAX_FILE_SIZE \
    (BMF_HEADER_SIZE + BMF_CODE_COUNT * BMF_RECORD_SIZE + \
     BMF_CODE_COUNT * (BMF_BLOCK_HEADER_SIZE + BMF_MAX_BITMAP_SIDE * BMF_MAX_BITMAP_SIDE))

/* Placement. Rows count upward from the baseline row (row 0 is the first
   row above the baseline, FreeType's bitmap_top of a glyph whose ink stands
   on it is its rows). A glyph's record gives the height of its lowest ink
   row above the baseline only modulo 256:

     wrapped low = (Ascent - Top - rows + 1) mod 256 = (bitmap_top - rows + 1) mod 256

   The rows that the glyphs of one font cover form one band; the reader takes
   the interpretation in which that band is shortest (the widest run of rows
   that no glyph covers, taken round the circle of 256, is where the values
   wrapped) and places the band's lowest row between 128 rows below the
   baseline row and 127 above. */

/* Marks the rows, modulo 256, that a glyph with ink covers. */
static inline void bmf_layout_cover(unsigned char covered[BMF_CODE_COUNT], int wrapped_low, int rows) {
    int j;
    for (j = 0; j < rows && j < BMF_CODE_COUNT; ++j) {
        covered[(unsigned)(wrapped_low + j) % BMF_CODE_COUNT] = 1;
    }
}

/* The height above the baseline row of the band's lowest row, -128 to 127,
   from the rows that bmf_layout_cover marked; 0 when none is. */
static inline int bmf_layout_lowest_row(const unsigned char covered[BMF_CODE_COUNT]) {
    int i, first = -1, best_gap = -1, lowest = 0, gap = 0;
    for (i = 0; i < BMF_CODE_COUNT && first < 0; ++i) {
        if (covered[i]) {
            first = i;
        }
    }
    if (first < 0) {
        return 0;
    }
    /* Once round the circle from the first covered row back to it. */
    for (i = 1; i <= BMF_CODE_COUNT; ++i) {
        const int row = (first + i) % BMF_CODE_COUNT;
        if (!covered[row]) {
            ++gap;
        } else {
            if (gap > best_gap) {
                best_gap = gap;
                lowest = row;
            }
            gap = 0;
        }
    }
    return lowest >= 128 ? lowest - 256 : lowest;
}

/* A glyph's lowest row, unwrapped: the one row within the 256 rows from the
   band's lowest row up that is wrapped_low modulo 256. */
static inline int bmf_layout_unwrap_row(int lowest_row, int wrapped_low) {
    return lowest_row + ((wrapped_low - lowest_row) & 0xFF);
}

/* The pen movement after a glyph: the Advance byte, plus 256 where the byte
   has visibly wrapped (the bitmap's right edge, Left + width, lies more than
   128 pixels beyond it). */
static inline int bmf_layout_advance(unsigned char advance_byte, unsigned char left, unsigned char width) {
    return advance_byte + (left + width > advance_byte + 128 ? 256 : 0);
}

#endif /* BMF_LAYOUT_H */
