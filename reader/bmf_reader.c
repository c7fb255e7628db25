/* bmf_reader.c - see bmf_reader.h. */

#include "bmf_reader.h"

/* Turns the bytes of a BMF font into a table of glyphs, then measures and draws strings from that
   table. bmf_parse checks the bytes from front to back and stores records and blocks as it goes.
   Only after the last check does it publish the header bytes, the count and the code index, and
   bmf_derive_layout then works out pixel positions from the modulo-256 bytes. bmf_measure and
   bmf_draw both look glyphs up through bmf_find and move the pen by the derived advance, so they
   agree on where a glyph goes. */
static const unsigned char bmf_magic[BMF_MAGIC_SIZE] = {'F', 'O', 'N', 'T'};

/* A count byte of 0 means 256 glyphs only when the file could hold them:
   256 records and 256 blocks of at least their two size bytes. */
#define BMF_MIN_SIZE_OF_256 (BMF_HEADER_SIZE + BMF_CODE_COUNT * (BMF_RECORD_SIZE + BMF_BLOCK_HEADER_SIZE))

const char *bmf_result_text(bmf_result code) {
    switch (code) {
    case BMF_OK: return "valid BMF file";
    case BMF_ERR_ARGUMENT: return "no font, error or bytes given";
    case BMF_ERR_SHORT_HEADER: return "file ends inside the 8-byte header";
    case BMF_ERR_MAGIC: return "not a BMF file: no FONT magic";
    case BMF_ERR_RECORDS_TRUNCATED: return "file ends inside the glyph records";
    case BMF_ERR_CODE_ORDER: return "glyph code not above the one before it";
    case BMF_ERR_BLOCK_TRUNCATED: return "glyph block runs past the end of the file";
    case BMF_ERR_WIDTH_MISMATCH: return "glyph block width differs from its record's Right - Left";
    case BMF_ERR_ROWS_MISMATCH: return "glyph block rows differ from its record's Bottom - Top";
    case BMF_ERR_TRAILING_BYTES: return "bytes after the end of the font data";
    }
    /* Reached by a value that is no enumerator, so the result is never null. */
    return "unknown result";
}

/* Returns the code it was given, so that a check can record and return in one statement. Success
   goes through here too, which overwrites whatever an earlier parse left in error. */
static bmf_result bmf_fail(bmf_error *error, bmf_result code, size_t offset, int glyph_code) {
    error->code = code;
    error->offset = offset;
    error->glyph_code = glyph_code;
    error->text = bmf_result_text(code);
    return code;
}

/* Leaves the glyphs array as it is: with a count of 0 and each index at -1, neither the loops nor
   bmf_find can reach an entry. The index needs -1 because 0 is the place of the first glyph. */
static void bmf_clear(bmf_font *font) {
    int i;
    font->count_byte = 0;
    font->line_height = 0;
    font->ascent = 0;
    font->descent = 0;
    font->glyph_count = 0;
    font->baseline = 0;
    font->line_advance = 0;
    font->lowest_row = 0;
    for (i = 0; i < BMF_CODE_COUNT; ++i) {
        font->index[i] = -1;
    }
}

static int bmf_has_ink(const bmf_glyph *glyph) { return glyph->width > 0 && glyph->rows > 0; }

/* The height of a glyph's lowest ink row above the baseline row, modulo 256. */
static int bmf_wrapped_low(const bmf_font *font, const bmf_glyph *glyph) {
    /* Ascent 13, top 3 and 10 rows give 1, ink that ends just above the baseline. A top of 250,
       which is -6 wrapped, gives 13 - 250 - 10 + 1 = -246, and the cast makes that 10. */
    return (unsigned char)(font->ascent - glyph->top - glyph->rows + 1);
}

/* The band's lowest row, by the rule of bmf_layout.h. */
static int bmf_find_lowest_row(const bmf_font *font) {
    unsigned char covered[BMF_CODE_COUNT];
    int i;
    for (i = 0; i < BMF_CODE_COUNT; ++i) {
        covered[i] = 0;
    }
    for (i = 0; i < font->glyph_count; ++i) {
        const bmf_glyph *glyph = &font->glyphs[i];
        /* An empty bitmap still has a Top byte, but it covers no row and must not widen the band. */
        if (bmf_has_ink(glyph)) {
            bmf_layout_cover(covered, bmf_wrapped_low(font, glyph), glyph->rows);
        }
    }
    return bmf_layout_lowest_row(covered);
}

static void bmf_derive_layout(bmf_font *font) {
    int i, any_ink = 0, highest = 0;
    /* This comes first: the loop below unwraps each glyph's row relative to this one. */
    font->lowest_row = bmf_find_lowest_row(font);
    for (i = 0; i < font->glyph_count; ++i) {
        bmf_glyph *glyph = &font->glyphs[i];
        const int low = bmf_layout_unwrap_row(font->lowest_row, bmf_wrapped_low(font, glyph));
        /* Low is the bottom row, so the top row is rows - 1 above it: a low of -2 with 10 rows
           gives a rise of 7. */
        glyph->rise = low + glyph->rows - 1;
        glyph->advance = bmf_layout_advance(glyph->advance_byte, glyph->left, glyph->width);
        if (bmf_has_ink(glyph)) {
            /* The flag lets the first inked glyph set the maximum even when its rise is negative,
               as in a font whose ink all lies below the baseline. */
            if (!any_ink || glyph->rise > highest) {
                highest = glyph->rise;
            }
            any_ink = 1;
        }
    }
    if (any_ink) {
        font->baseline = highest;
        /* Both end rows count: a highest of 10 and a lowest of -2 make 13 rows. */
        font->line_advance = highest - font->lowest_row + 1;
    } else {
        font->lowest_row = 0;
    }
}

bmf_result bmf_parse(bmf_font *font, const void *bytes, size_t size, bmf_error *error) {
    const unsigned char *b = (const unsigned char *)bytes;
    size_t count, i, at, available;
    if (error == 0) {
        return BMF_ERR_ARGUMENT;
    }
    if (font == 0 || (b == 0 && size > 0)) {
        return bmf_fail(error, BMF_ERR_ARGUMENT, 0, -1);
    }
    /* Nothing of the font is set but its glyph records until every check has passed. */
    bmf_clear(font);
    /* The magic is compared as far as the bytes go, before the length is checked: "FON" is
       reported as a short header, but "PK" as a wrong magic. */
    for (i = 0; i < BMF_MAGIC_SIZE && i < size; ++i) {
        if (b[i] != bmf_magic[i]) {
            return bmf_fail(error, BMF_ERR_MAGIC, 0, -1);
        }
    }
    if (size < BMF_HEADER_SIZE) {
        return bmf_fail(error, BMF_ERR_SHORT_HEADER, size, -1);
    }
    count = b[4];
    /* Exactly 8 bytes with a count of 0 is a valid font without glyphs. With more bytes the count
       means 256, which takes at least 8 + 256 * (6 + 2) = 2056 bytes; anything shorter is reported
       as trailing bytes. */
    if (count == 0 && size > BMF_HEADER_SIZE) {
        if (size < BMF_MIN_SIZE_OF_256) {
            return bmf_fail(error, BMF_ERR_TRAILING_BYTES, BMF_HEADER_SIZE, -1);
        }
        count = BMF_CODE_COUNT;
    }

    /* Records: in order as far as they go, then all of them there. */
    available = (size - BMF_HEADER_SIZE) / BMF_RECORD_SIZE;
    for (i = 0; i < count && i < available; ++i) {
        const unsigned char *r = b + BMF_HEADER_SIZE + BMF_RECORD_SIZE * i;
        /* Strict order also rules out duplicate codes, so each index entry is set at most once
           below. The test on i keeps the first record from being compared with header bytes. */
        if (i > 0 && r[0] <= r[0 - BMF_RECORD_SIZE]) {
            return bmf_fail(error, BMF_ERR_CODE_ORDER, BMF_HEADER_SIZE + BMF_RECORD_SIZE * i, r[0]);
        }
        font->glyphs[i].code = r[0];
        font->glyphs[i].advance_byte = r[1];
        font->glyphs[i].left = r[2];
        font->glyphs[i].top = r[3];
        font->glyphs[i].right = r[4];
        font->glyphs[i].bottom = r[5];
    }
    if (available < count) {
        return bmf_fail(error, BMF_ERR_RECORDS_TRUNCATED, BMF_HEADER_SIZE + BMF_RECORD_SIZE * available, -1);
    }

    /* Blocks: at never passes size, so size - at never wraps. */
    at = BMF_HEADER_SIZE + BMF_RECORD_SIZE * count;
    for (i = 0; i < count; ++i) {
        bmf_glyph *glyph = &font->glyphs[i];
        size_t pixel_count;
        /* Both size bytes must be there before they are read, and the pixel check below subtracts
           them from what is left. */
        if (size - at < BMF_BLOCK_HEADER_SIZE) {
            return bmf_fail(error, BMF_ERR_BLOCK_TRUNCATED, at, glyph->code);
        }
        glyph->width = b[at];
        glyph->rows = b[at + 1];
        /* The difference is an int and may be negative: left 250 and right 4 give -246, which the
           cast turns into a width of 10. */
        if ((unsigned char)(glyph->right - glyph->left) != glyph->width) {
            return bmf_fail(error, BMF_ERR_WIDTH_MISMATCH, at, glyph->code);
        }
        if ((unsigned char)(glyph->bottom - glyph->top) != glyph->rows) {
            return bmf_fail(error, BMF_ERR_ROWS_MISMATCH, at + 1, glyph->code);
        }
        pixel_count = (size_t)glyph->width * glyph->rows;
        if (size - at - BMF_BLOCK_HEADER_SIZE < pixel_count) {
            return bmf_fail(error, BMF_ERR_BLOCK_TRUNCATED, at, glyph->code);
        }
        /* bmf_draw_glyph takes the null as the sign that there is nothing to draw. */
        glyph->pixels = pixel_count > 0 ? b + at + BMF_BLOCK_HEADER_SIZE : 0;
        at += BMF_BLOCK_HEADER_SIZE + pixel_count;
    }
    if (at != size) {
        return bmf_fail(error, BMF_ERR_TRAILING_BYTES, at, -1);
    }

    font->count_byte = b[4];
    font->line_height = b[5];
    font->ascent = b[6];
    font->descent = b[7];
    font->glyph_count = (int)count;
    /* The index is filled only now, so a refused file leaves bmf_find without a single glyph. */
    for (i = 0; i < count; ++i) {
        font->index[font->glyphs[i].code] = (short)i;
    }
    bmf_derive_layout(font);
    return bmf_fail(error, BMF_OK, 0, -1);
}

/* Copies until the text ends or one byte is left for the terminator, and returns the terminator's
   place so that calls can be chained. Needs at < size; in a full buffer it adds nothing. */
static size_t bmf_append(char *buffer, size_t size, size_t at, const char *text) {
    while (*text != '\0' && at + 1 < size) {
        buffer[at++] = *text++;
    }
    buffer[at] = '\0';
    return at;
}

static size_t bmf_append_number(char *buffer, size_t size, size_t at, size_t value) {
    /* Three decimal digits for each byte of size_t are enough, as a byte holds at most 255; the
       last place is for the terminator. The digits are filled in from the right. */
    char digits[3 * sizeof(size_t) + 1];
    int n = (int)sizeof digits - 1;
    digits[n] = '\0';
    do {
        digits[--n] = (char)('0' + value % 10);
        value /= 10;
    } while (value > 0);
    return bmf_append(buffer, size, at, digits + n);
}

char *bmf_format_error(const bmf_error *error, char *buffer, size_t size) {
    size_t at = 0;
    if (buffer == 0 || size == 0) {
        return buffer;
    }
    buffer[0] = '\0';
    if (error == 0) {
        return buffer;
    }
    at = bmf_append(buffer, size, at, error->text != 0 ? error->text : bmf_result_text(error->code));
    if (error->code == BMF_OK) {
        return buffer;
    }
    if (error->glyph_code >= 0) {
        at = bmf_append(buffer, size, at, " (glyph ");
        at = bmf_append_number(buffer, size, at, (size_t)error->glyph_code);
        at = bmf_append(buffer, size, at, ")");
    }
    at = bmf_append(buffer, size, at, " at byte ");
    bmf_append_number(buffer, size, at, error->offset);
    return buffer;
}

const bmf_glyph *bmf_find(const bmf_font *font, int code) {
    /* The range is tested before the index is read; the order of these conditions matters. */
    if (font == 0 || code < 0 || code >= BMF_CODE_COUNT || font->index[code] < 0) {
        return 0;
    }
    return &font->glyphs[font->index[code]];
}

void bmf_measure(const bmf_font *font, const unsigned char *text, size_t length, bmf_extent *extent) {
    size_t i;
    int any_ink = 0;
    long long pen = 0;
    /* The extent is zeroed before the arguments are checked, so the caller can read it after the
       early return too. */
    extent->advance = 0;
    extent->ink_left = extent->ink_right = 0;
    extent->ink_top = extent->ink_bottom = 0;
    extent->missing = 0;
    if (font == 0 || (text == 0 && length > 0)) {
        return;
    }
    for (i = 0; i < length; ++i) {
        const bmf_glyph *glyph = bmf_find(font, text[i]);
        if (glyph == 0) {
            ++extent->missing;
            continue;
        }
        if (bmf_has_ink(glyph)) {
            const long long left = pen + glyph->left, right = left + glyph->width;
            /* With y down the signs turn: rise 10 and 13 rows give top -10 and bottom 3. */
            const int top = -glyph->rise, bottom = glyph->rows - glyph->rise;
            /* The first ink sets the box outright; compared with the initial 0, the box would be
               stretched to the pen's start. */
            if (!any_ink || left < extent->ink_left) extent->ink_left = left;
            if (!any_ink || right > extent->ink_right) extent->ink_right = right;
            if (!any_ink || top < extent->ink_top) extent->ink_top = top;
            if (!any_ink || bottom > extent->ink_bottom) extent->ink_bottom = bottom;
            any_ink = 1;
        }
        pen += glyph->advance;
    }
    extent->advance = pen;
}

static unsigned char bmf_blend_pixel(unsigned char d, unsigned a, unsigned ink, bmf_blend blend) {
    if (blend == BMF_BLEND_ALPHA) {
        /* Adding 127 rounds to the nearest value. The ends are exact: a = 0 keeps d and a = 255
           gives ink. For d = 200, a = 128, ink = 0 the result is 25527 / 255 = 100. */
        return (unsigned char)((d * (255u - a) + ink * a + 127u) / 255u);
    } else {
        const unsigned v = (a * ink + 127u) / 255u;
        return (unsigned char)(v > d ? v : d);
    }
}

void bmf_draw_glyph(const bmf_glyph *glyph, unsigned char *image, int width, int height, size_t stride,
                    long long x, int baseline_y, unsigned char ink, bmf_blend blend) {
    long long left, top, x0, x1, y0, y1, col, row;
    if (glyph == 0 || image == 0 || glyph->pixels == 0 || width <= 0 || height <= 0) {
        return;
    }
    left = x + glyph->left;
    top = (long long)baseline_y - glyph->rise;
    /* Clips to the image: left -3 with width 8 draws columns 0 to 4, and the first one reads
       source column 3. For a glyph wholly outside, the start is not below the end and the loops do
       not run. */
    x0 = left < 0 ? 0 : left;
    x1 = left + glyph->width > width ? width : left + glyph->width;
    y0 = top < 0 ? 0 : top;
    y1 = top + glyph->rows > height ? height : top + glyph->rows;
    for (row = y0; row < y1; ++row) {
        const unsigned char *source = glyph->pixels + (size_t)(row - top) * glyph->width;
        unsigned char *target = image + (size_t)row * stride;
        for (col = x0; col < x1; ++col) {
            target[col] = bmf_blend_pixel(target[col], source[col - left], ink, blend);
        }
    }
}

void bmf_draw(const bmf_font *font, const unsigned char *text, size_t length, unsigned char *image, int width,
              int height, size_t stride, int x, int baseline_y, unsigned char ink, bmf_blend blend) {
    size_t i;
    /* Wider than int, so that adding advances cannot overflow when x is near the int limit. */
    long long pen = x;
    if (font == 0 || (text == 0 && length > 0)) {
        return;
    }
    /* Left is never negative, so nothing after a pen beyond the right edge shows. */
    for (i = 0; i < length && pen < width; ++i) {
        const bmf_glyph *glyph = bmf_find(font, text[i]);
        if (glyph != 0) {
            bmf_draw_glyph(glyph, image, width, height, stride, pen, baseline_y, ink, blend);
            pen += glyph->advance;
        }
    }
}
