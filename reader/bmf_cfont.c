/* bmf_cfont.c - see bmf_cfont.h. */

#include "bmf_cfont.h"

#include <limits.h>

/* round(x / 255) for x from 0 to 255 * 255, without a division. */
static unsigned bmf_div255(unsigned x) {
    /* Adding 128 rounds to nearest, and adding x >> 8 makes up for dividing by 256 instead of 255.
       For x = 65025 the sums are 65153, then 65153 + 254 = 65407, and 65407 >> 8 is 255. Callers
       must keep x within 255 * 255. */
    x += 128u;
    return (x + (x >> 8)) >> 8;
}

/* A pen this far outside the clip cannot reach it: a glyph is at most 255
   pixels wide or tall and placed at most 255 pixels from the pen. */
#define BMF_REACH 512

void bmf_target_init(bmf_target *target, bmf_target_format format, void *pixels, int width, int height,
                     size_t stride) {
    target->format = format;
    target->blend = BMF_BLEND_MAX;
    target->pixels = pixels;
    target->width = width;
    target->height = height;
    target->stride = stride;
    target->clip_left = 0;
    target->clip_top = 0;
    target->clip_right = width;
    target->clip_bottom = height;
    switch (format) {
    case BMF_TARGET_GRAY8: target->color = 255u; break;
    case BMF_TARGET_MONO1: target->color = 1u; break;
    case BMF_TARGET_RGB565: target->color = 0xFFFFu; break;
    /* RGBA8888 and the callback; drawing through the callback does not read color. */
    default: target->color = 0xFFFFFFFFul; break;
    }
    target->pixel = 0;
    target->context = 0;
}

/* Reads pixel values of one row of a packed bitmap, from bit position bit on. */
typedef struct bmf_row_reader {
    const unsigned char *pixels;
    /* Counted from the start of pixels, not from the start of a row, because rows are packed
       without padding and may begin in the middle of a byte. */
    unsigned bit;
    unsigned bpp;
    unsigned mask;
    /* Turns a raw pixel value into coverage 0 to 255, from bmf_scale_of. */
    unsigned scale;
} bmf_row_reader;

/* Takes the next pixel from the high end of its byte and steps on. With bpp 2, bit 2 and byte 0x1B
   the shift is 4, the value 1 and the coverage 85. The depths 1, 2, 4 and 8 divide 8, so a pixel
   does not straddle two bytes; another depth would break the shift. */
static unsigned bmf_next_coverage(bmf_row_reader *reader) {
    const unsigned byte = reader->pixels[reader->bit >> 3];
    const unsigned shift = 8u - reader->bpp - (reader->bit & 7u);
    reader->bit += reader->bpp;
    return ((byte >> shift) & reader->mask) * reader->scale;
}

/* 8-bit coverage onto 8-bit gray. Written without branches, every pixel
   stored, image and glyph declared apart (restrict) and the pixels taken in
   blocks of a fixed size, so that compilers turn the blocks into vector code
   even at -O2: a = 0 keeps d and a = 255 gives ink exactly in both blends. */
#define BMF_BLOCK 16

/* Scales the coverage by the ink and keeps the larger value. With ink 100 and a = 128 the result
   is 50: a pixel at 40 rises to 50, one at 60 stays. */
static unsigned char bmf_max_pixel(unsigned char d, unsigned a, unsigned ink) {
    const unsigned v = ink == 255u ? a : bmf_div255(a * ink);
    return (unsigned char)(v > d ? v : d);
}

/* The two weights add up to 255, so the sum stays within 255 * 255 as bmf_div255 needs, as long as
   ink is at most 255. For d = 200, ink 0 and a = 51 it gives 40800 / 255 = 160. */
static unsigned char bmf_alpha_pixel(unsigned char d, unsigned a, unsigned ink) {
    return (unsigned char)bmf_div255(d * (255u - a) + ink * a);
}

/* Each blend over all rows of a glyph, so that nothing is decided per row. */
#define BMF_GRAY_ROWS(pixel)                                                                                          \
    for (; rows > 0; --rows, row += stride, source += source_stride) {                                                \
        int i = 0, k;                                                                                                 \
        for (; i + BMF_BLOCK <= count; i += BMF_BLOCK) {                                                              \
            for (k = 0; k < BMF_BLOCK; ++k) {                                                                         \
                row[i + k] = pixel(row[i + k], source[i + k], ink);                                                   \
            }                                                                                                         \
        }                                                                                                             \
        if (i + BMF_BLOCK / 2 <= count) {                                                                             \
            for (k = 0; k < BMF_BLOCK / 2; ++k) {                                                                     \
                row[i + k] = pixel(row[i + k], source[i + k], ink);                                                   \
            }                                                                                                         \
            i += BMF_BLOCK / 2;                                                                                       \
        }                                                                                                             \
        for (; i < count; ++i) {                                                                                      \
            row[i] = pixel(row[i], source[i], ink);                                                                   \
        }                                                                                                             \
    }

/* The maximum for full ink, where coverage needs no scaling. It compares bytes directly and takes
   ink only so that BMF_GRAY_ROWS can call it like the other two. */
static unsigned char bmf_full_max_pixel(unsigned char d, unsigned char a, unsigned ink) {
    (void)ink;
    return a > d ? a : d;
}

/* Picks the blend once, then runs one expansion of BMF_GRAY_ROWS, which uses up rows, row and
   source as it goes. A row of 29 pixels is done as 16, then 8, then 5 single ones. Image and glyph
   memory must not overlap, since restrict promises that to the compiler. */
static void bmf_gray_rows8(unsigned char *restrict row, size_t stride, const unsigned char *restrict source,
                           size_t source_stride, int count, int rows, unsigned ink, bmf_blend blend) {
    if (blend == BMF_BLEND_ALPHA) {
        BMF_GRAY_ROWS(bmf_alpha_pixel)
    } else if (ink == 255u) {
        BMF_GRAY_ROWS(bmf_full_max_pixel)
    } else {
        BMF_GRAY_ROWS(bmf_max_pixel)
    }
}

/* Gray rows for the packed depths 1, 2 and 4; depth 8 goes to bmf_gray_rows8. Here branches skip
   empty pixels and shorten full ones, with the same results as the formulas: a = 0 leaves the
   pixel, a = 255 gives ink. */
static void bmf_gray_row(const bmf_target *target, unsigned char *row, int count, bmf_row_reader *reader) {
    const unsigned ink = (unsigned)(target->color & 0xFFu);
    int i;
    for (i = 0; i < count; ++i) {
        const unsigned a = bmf_next_coverage(reader);
        if (a == 0u) {
            continue;
        }
        if (target->blend == BMF_BLEND_ALPHA) {
            row[i] = (unsigned char)(a == 255u ? ink : bmf_div255(row[i] * (255u - a) + ink * a));
        } else {
            const unsigned v = a == 255u ? ink : bmf_div255(a * ink);
            if (v > row[i]) {
                row[i] = (unsigned char)v;
            }
        }
    }
}

/* row is the start of the image row, not of the first pixel, because the bit within a byte depends
   on the absolute column: x = 10 is byte 1, bit 0x20. */
static void bmf_mono_row(const bmf_target *target, unsigned char *row, int x0, int count, bmf_row_reader *reader) {
    int i;
    for (i = 0; i < count; ++i) {
        /* At 2 bits per pixel the values 2 and 3 (170, 255) pass; at 4 bits those from 8 (136) up
           do. The reader must advance for every pixel, drawn or not, so the call stays in the
           condition. */
        if (bmf_next_coverage(reader) >= 128u) {
            const int x = x0 + i;
            const unsigned char bit = (unsigned char)(0x80u >> (x & 7));
            if (target->color != 0u) {
                /* Changes one bit only, so the other seven pixels in the byte keep their value. */
                row[x >> 3] = (unsigned char)(row[x >> 3] | bit);
            } else {
                row[x >> 3] = (unsigned char)(row[x >> 3] & ~bit);
            }
        }
    }
}

/* Works for channels of 5, 6 or 8 bits alike: the result lies between d and c, so it fits the
   field that both came from. */
static unsigned bmf_mix(unsigned d, unsigned c, unsigned a) { return bmf_div255(d * (255u - a) + c * a); }

/* Mixes each channel at its own depth, without widening to 8 bits. White over black at a = 128
   gives red 16, green 32 and blue 16, packed as 0x8410. */
static void bmf_rgb565_row(const bmf_target *target, unsigned short *row, int count, bmf_row_reader *reader) {
    const unsigned color = (unsigned)(target->color & 0xFFFFu);
    const unsigned cr = color >> 11, cg = (color >> 5) & 63u, cb = color & 31u;
    int i;
    for (i = 0; i < count; ++i) {
        const unsigned a = bmf_next_coverage(reader);
        if (a == 255u) {
            row[i] = (unsigned short)color;
        } else if (a != 0u) {
            const unsigned d = row[i];
            row[i] = (unsigned short)((bmf_mix(d >> 11, cr, a) << 11) | (bmf_mix((d >> 5) & 63u, cg, a) << 5) |
                                      bmf_mix(d & 31u, cb, a));
        }
    }
}

/* The color's alpha scales the coverage first, so color 0xFF000080 at full coverage is drawn with
   a = 128. */
static void bmf_rgba_row(const bmf_target *target, unsigned char *row, int count, bmf_row_reader *reader) {
    const unsigned long color = target->color;
    const unsigned cr = (unsigned)((color >> 24) & 0xFFu), cg = (unsigned)((color >> 16) & 0xFFu);
    const unsigned cb = (unsigned)((color >> 8) & 0xFFu), ca = (unsigned)(color & 0xFFu);
    int i;
    for (i = 0; i < count; ++i, row += 4) {
        const unsigned coverage = bmf_next_coverage(reader);
        const unsigned a = ca == 255u ? coverage : bmf_div255(coverage * ca);
        if (a == 255u) {
            row[0] = (unsigned char)cr;
            row[1] = (unsigned char)cg;
            row[2] = (unsigned char)cb;
            row[3] = 255u;
        } else if (a != 0u) {
            row[0] = (unsigned char)bmf_mix(row[0], cr, a);
            row[1] = (unsigned char)bmf_mix(row[1], cg, a);
            row[2] = (unsigned char)bmf_mix(row[2], cb, a);
            /* The pixel's alpha grows towards 255 and cannot pass it: a = 128 over 128 gives 128 +
               64 = 192, and over 255 it stays 255. */
            row[3] = (unsigned char)(a + bmf_div255(row[3] * (255u - a)));
        }
    }
}

/* What a pixel value times makes its coverage: 255 / (2^bpp - 1); 0 for a
   depth that is not drawn. */
static unsigned bmf_scale_of(int bpp) {
    switch (bpp) {
    case 1: return 255u;
    case 2: return 85u;
    case 4: return 17u;
    case 8: return 1u;
    default: return 0u;
    }
}

/* Cuts the glyph's rectangle down to the clip and the image, then hands what is left to the row
   function of the target's format. Empty bitmaps and depths that bmf_scale_of does not know draw
   nothing. */
void bmf_draw_bitmap(const bmf_target *target, const bmf_bitmap *bitmap, long long x, long long baseline_y) {
    int clip_left, clip_top, clip_right, clip_bottom, left, top, x0, x1, y0, y1, y;
    unsigned row_bits;
    bmf_row_reader reader;
    if (target == 0 || bitmap == 0 || bitmap->pixels == 0 || bitmap->width <= 0 || bitmap->rows <= 0 ||
        bmf_scale_of(bitmap->bpp) == 0u) {
        return;
    }
    if (target->pixels == 0 && (target->format != BMF_TARGET_CALLBACK || target->pixel == 0)) {
        return;
    }
    /* The caller may set the clip fields to anything, so they are bounded to the image here. The
       writes further down rely on these local copies, not on the target's fields. */
    clip_left = target->clip_left < 0 ? 0 : target->clip_left;
    clip_top = target->clip_top < 0 ? 0 : target->clip_top;
    clip_right = target->clip_right > target->width ? target->width : target->clip_right;
    clip_bottom = target->clip_bottom > target->height ? target->height : target->clip_bottom;
    if (clip_left >= clip_right || clip_top >= clip_bottom) {
        return;
    }
    /* Far pens first, so that nothing below overflows: from here on x and
       baseline_y lie within BMF_REACH of the clip, which lies within int. */
    if (x <= (long long)clip_left - BMF_REACH || x >= (long long)clip_right + BMF_REACH ||
        baseline_y <= (long long)clip_top - BMF_REACH || baseline_y >= (long long)clip_bottom + BMF_REACH) {
        return;
    }
    /* The bitmap's corner in image coordinates. rise counts upward while y runs down, hence the
       subtraction: baseline row 20 with rise 7 puts the top row at 13. */
    left = (int)x + bitmap->left;
    top = (int)baseline_y - bitmap->rise;
    /* The visible part, with x1 and y1 exclusive. With left = -3, width 8 and a clip from 0, x0 is
       0 and x1 is 5, so the first three columns of the glyph are skipped. */
    x0 = left < clip_left ? clip_left : left;
    x1 = left + bitmap->width > clip_right ? clip_right : left + bitmap->width;
    y0 = top < clip_top ? clip_top : top;
    y1 = top + bitmap->rows > clip_bottom ? clip_bottom : top + bitmap->rows;
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    if (target->format == BMF_TARGET_GRAY8 && bitmap->bpp == 8) {
        /* The common case, with nothing decided per row. */
        bmf_gray_rows8((unsigned char *)target->pixels + (size_t)y0 * target->stride + x0, target->stride,
                       bitmap->pixels + (size_t)(y0 - top) * (size_t)bitmap->width + (x0 - left),
                       (size_t)bitmap->width, x1 - x0, y1 - y0, (unsigned)(target->color & 0xFFu), target->blend);
        return;
    }
    reader.pixels = bitmap->pixels;
    reader.bpp = (unsigned)bitmap->bpp;
    reader.mask = (1u << reader.bpp) - 1u;
    reader.scale = bmf_scale_of(bitmap->bpp);
    /* Rows have no padding, so a 5 pixel row at 2 bits takes 10 bits and the next row begins at
       bit 2 of byte 1. */
    row_bits = (unsigned)bitmap->width * reader.bpp;
    for (y = y0; y < y1; ++y) {
        /* Null for a callback target without an image, whose case does not use row. The writing
           formats have returned above when pixels is null. */
        unsigned char *row =
            target->pixels != 0 ? (unsigned char *)target->pixels + (size_t)y * target->stride : (unsigned char *)0;
        /* Set afresh for each row: clipping may leave pixels unread at either side, so the reader
           cannot simply run on from the row before. */
        reader.bit = (unsigned)(y - top) * row_bits + (unsigned)(x0 - left) * reader.bpp;
        switch (target->format) {
        case BMF_TARGET_GRAY8: bmf_gray_row(target, row + x0, x1 - x0, &reader); break;
        case BMF_TARGET_MONO1: bmf_mono_row(target, row, x0, x1 - x0, &reader); break;
        /* x0 is added after the cast and so counts pixels of two bytes; the stride is in bytes. */
        case BMF_TARGET_RGB565: bmf_rgb565_row(target, (unsigned short *)(void *)row + x0, x1 - x0, &reader); break;
        case BMF_TARGET_RGBA8888: bmf_rgba_row(target, row + 4 * x0, x1 - x0, &reader); break;
        case BMF_TARGET_CALLBACK: {
            int col;
            for (col = x0; col < x1; ++col) {
                const unsigned a = bmf_next_coverage(&reader);
                if (a != 0u) {
                    target->pixel(target->context, col, y, a);
                }
            }
            break;
        }
        }
    }
}

/* Walks the ranges while first adds up the glyphs of the ranges passed. With ranges of 95 codes
   from 32 and then codes from 160, code 161 is glyph 95 + 1 = 96. When null is returned, *index is
   left unwritten. */
const bmf_cglyph *bmf_cfont_find(const bmf_cfont *font, int code, int *index) {
    int r, first = 0;
    if (font == 0 || code < 0 || code > 255) {
        return 0;
    }
    for (r = 0; r < font->range_count; ++r) {
        const int start = font->ranges[r].first;
        /* A byte cannot hold 256, so a stored 0 stands for the full set of codes. */
        const int count = font->ranges[r].count == 0 ? 256 : font->ranges[r].count;
        if (code >= start && code < start + count) {
            const int i = first + code - start;
            /* Ranges that promise more codes than there are glyphs must not lead past the glyph
               table. */
            if (i >= font->glyph_count) {
                return 0;
            }
            if (index != 0) {
                *index = i;
            }
            return &font->glyphs[i];
        }
        first += count;
    }
    return 0;
}

/* The reverse of bmf_cfont_find's numbering: a linear search in which i counts glyphs across the
   ranges, in step with the unicode table, while k counts codes within one range. If a character
   occurs twice, the lowest glyph wins. */
int bmf_cfont_code_of(const bmf_cfont *font, unsigned long character) {
    int r, i = 0;
    if (font == 0) {
        return -1;
    }
    if (font->unicode == 0) {
        /* Without a table the code is not checked against the ranges here; bmf_cfont_find does
           that later. */
        return character <= 255u ? (int)character : -1;
    }
    for (r = 0; r < font->range_count; ++r) {
        const int count = font->ranges[r].count == 0 ? 256 : font->ranges[r].count;
        int k;
        for (k = 0; k < count && i < font->glyph_count; ++k, ++i) {
            if (font->unicode[i] == character) {
                return font->ranges[r].first + k;
            }
        }
    }
    return -1;
}

/* The lead byte gives the length and its top bits, and each following byte adds six: C3 BC starts
   with 3 and becomes (3 << 6) | 0x3C = 0xFC. */
unsigned long bmf_utf8_next(const char *text, size_t length, size_t *at) {
    const unsigned char *s = (const unsigned char *)text + *at;
    const size_t left = length - *at;
    unsigned long c;
    size_t n, k;
    if (s[0] < 0x80u) {
        *at += 1;
        return s[0];
    }
    /* C0 and C1 are left out because they could only begin overlong forms. They fall to the last
       branch, as do stray continuation bytes. */
    if (s[0] >= 0xC2u && s[0] <= 0xDFu) {
        n = 2;
        c = s[0] & 0x1Fu;
    } else if (s[0] >= 0xE0u && s[0] <= 0xEFu) {
        n = 3;
        c = s[0] & 0x0Fu;
    } else if (s[0] >= 0xF0u && s[0] <= 0xF4u) {
        n = 4;
        c = s[0] & 0x07u;
    } else {
        *at += 1;
        return 0xFFFDu;
    }
    /* Must come before the loop, which reads s[1] to s[n - 1] and would otherwise run past the
       text. */
    if (left < n) {
        *at += 1;
        return 0xFFFDu;
    }
    for (k = 1; k < n; ++k) {
        /* Only the lead byte is given up, so a character that follows a broken sequence is kept:
           C3 41 yields 0xFFFD and then A. */
        if ((s[k] & 0xC0u) != 0x80u) {
            *at += 1;
            return 0xFFFDu;
        }
        c = (c << 6) | (s[k] & 0x3Fu);
    }
    /* Overlong forms, surrogates and code points beyond U+10FFFF. */
    if ((n == 3 && c < 0x800u) || (n == 4 && (c < 0x10000ul || c > 0x10FFFFul)) || (c >= 0xD800u && c <= 0xDFFFu)) {
        *at += 1;
        return 0xFFFDu;
    }
    *at += n;
    return c;
}

/* Only fills in a view: pixels points into the font's own data, which must outlive the bitmap.
   index is not checked and must be that of a glyph in the font. */
void bmf_cfont_bitmap(const bmf_cfont *font, int index, bmf_bitmap *bitmap) {
    const bmf_cglyph *glyph = &font->glyphs[index];
    const unsigned long offset = font->offsets16 != 0 ? font->offsets16[index] : font->offsets32[index];
    bitmap->pixels = font->bitmaps + offset;
    bitmap->width = glyph->width;
    bitmap->rows = glyph->rows;
    bitmap->bpp = font->bpp;
    bitmap->left = glyph->left;
    bitmap->rise = glyph->rise;
}

/* Stops at LLONG_MAX, as signed overflow is undefined. The test subtracts instead of adding so
   that it cannot overflow itself; this needs advance to be 0 or more. */
static long long bmf_advance_pen(long long pen, int advance) {
    return pen > LLONG_MAX - advance ? LLONG_MAX : pen + advance;
}

static long long bmf_next_line(long long baseline_y, int line_height) {
    return baseline_y > LLONG_MAX - line_height ? LLONG_MAX : baseline_y + line_height;
}

/* One code at the pen: drawn when target is not null; the pen moves. */
static int bmf_cfont_put(const bmf_cfont *font, const bmf_target *target, int code, long long *pen,
                         long long baseline_y) {
    int index;
    /* index is set only when a glyph is found, so it may be read only after the null test. */
    const bmf_cglyph *glyph = bmf_cfont_find(font, code, &index);
    if (glyph == 0) {
        return 0;
    }
    /* Measuring passes a null target and so moves the pen by the very same steps as drawing. */
    if (target != 0) {
        bmf_bitmap bitmap;
        bmf_cfont_bitmap(font, index, &bitmap);
        /* Drawn before the pen moves, because left is counted from the pen's position ahead of the
           advance. */
        bmf_draw_bitmap(target, &bitmap, *pen, baseline_y);
    }
    *pen = bmf_advance_pen(*pen, glyph->advance);
    return 1;
}

/* x is kept as the start of every line while pen moves. The result of bmf_cfont_put is ignored: a
   missing code leaves the pen where it is. */
long long bmf_cfont_draw(const bmf_cfont *font, const bmf_target *target, const unsigned char *codes, size_t length,
                         long long x, long long baseline_y) {
    long long pen = x;
    size_t i;
    if (font == 0 || target == 0 || codes == 0) {
        return x;
    }
    for (i = 0; i < length; ++i) {
        /* Tested before the lookup, so a glyph that a font holds at code 10 is not drawn. */
        if (codes[i] == 10u) {
            pen = x;
            baseline_y = bmf_next_line(baseline_y, font->line_height);
        } else {
            bmf_cfont_put(font, target, codes[i], &pen, baseline_y);
        }
    }
    return pen;
}

long long bmf_cfont_draw_utf8(const bmf_cfont *font, const bmf_target *target, const char *text, size_t length,
                              long long x, long long baseline_y) {
    long long pen = x;
    size_t at = 0;
    if (font == 0 || target == 0 || text == 0) {
        return x;
    }
    /* Ends because bmf_utf8_next moves at by at least one byte, even on malformed input. */
    while (at < length) {
        const unsigned long c = bmf_utf8_next(text, length, &at);
        if (c == 10u) {
            pen = x;
            baseline_y = bmf_next_line(baseline_y, font->line_height);
        } else {
            /* Malformed bytes arrive here as 0xFFFD. A font without a unicode table has no code
               for it and skips them; one with a table draws them if the table lists that
               character. */
            const int code = bmf_cfont_code_of(font, c);
            if (code >= 0) {
                bmf_cfont_put(font, target, code, &pen, baseline_y);
            }
        }
    }
    return pen;
}

void bmf_cfont_measure(const bmf_cfont *font, const char *text, size_t length, int utf8, bmf_cextent *extent) {
    long long pen = 0;
    size_t at = 0;
    /* Cleared ahead of the null test, so that a null font or text leaves zeros and not old values. */
    extent->width = 0;
    extent->advance = 0;
    extent->lines = 0;
    extent->height = 0;
    extent->missing = 0;
    if (font == 0 || text == 0) {
        return;
    }
    /* Empty text still counts as one line, with that line's height. */
    extent->lines = 1;
    extent->height = (long long)font->ascender + font->descender;
    while (at < length) {
        const unsigned long c = utf8 ? bmf_utf8_next(text, length, &at) : (unsigned char)text[at++];
        if (c == 10u) {
            if (pen > extent->width) {
                extent->width = pen;
            }
            pen = 0;
            /* Once lines has reached its limit, height stops with it, so the two keep matching. */
            if (extent->lines < INT_MAX) {
                ++extent->lines;
                extent->height += font->line_height;
            }
        } else {
            const int code = utf8 ? bmf_cfont_code_of(font, c) : (int)c;
            /* Counts a character once, whether the charset has no code for it or the ranges lack
               the code. The order matters: a negative code is settled before the lookup. */
            if (code < 0 || !bmf_cfont_put(font, 0, code, &pen, 0)) {
                ++extent->missing;
            }
        }
    }
    /* The last line has no line feed to close it, so its width is compared here. */
    if (pen > extent->width) {
        extent->width = pen;
    }
    extent->advance = pen;
}
