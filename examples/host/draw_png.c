/* draw_png - draws a line of text twice into a PNG: from a font compiled into
   the program (quillorc convert --format c) and from a BMF file read at run
   time, both through the reader.

     draw_png FONT.bmf TEXT OUT.png

   TEXT is UTF-8; the compiled-in font takes it through its charset, and for
   the BMF file it becomes Latin-1 codes (the converter's default charset),
   characters beyond U+00FF left out. */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bmf_reader.h"
#include "example_font.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

static unsigned char *read_file(const char *path, size_t *size) {
    FILE *file = fopen(path, "rb");
    unsigned char *bytes = NULL;
    long length;
    if (file == NULL) {
        return NULL;
    }
    if (fseek(file, 0, SEEK_END) == 0 && (length = ftell(file)) >= 0 && fseek(file, 0, SEEK_SET) == 0) {
        bytes = malloc(length > 0 ? (size_t)length : 1);
        if (bytes != NULL && fread(bytes, 1, (size_t)length, file) != (size_t)length) {
            free(bytes);
            bytes = NULL;
        }
        *size = (size_t)length;
    }
    fclose(file);
    return bytes;
}

/* UTF-8 to Latin-1 codes in place; returns the number of codes. */
static size_t latin1_from_utf8(char *text) {
    size_t length = strlen(text), at = 0, count = 0;
    while (at < length) {
        const unsigned long c = bmf_utf8_next(text, length, &at);
        if (c <= 0xFFu) {
            text[count++] = (char)c;
        }
    }
    return count;
}

int main(int argc, char **argv) {
    static bmf_font font; /* about 7 KB: not on the stack */
    bmf_error error;
    bmf_cextent c_extent;
    bmf_extent bmf_extent_of_text;
    bmf_target target;
    unsigned char *bytes, *image;
    size_t size = 0, length, code_count;
    char *codes;
    long long width;
    int height, c_baseline, bmf_baseline, ok;

    if (argc != 4) {
        fprintf(stderr, "usage: draw_png FONT.bmf TEXT OUT.png\n");
        return 2;
    }
    bytes = read_file(argv[1], &size);
    if (bytes == NULL) {
        fprintf(stderr, "draw_png: cannot read %s\n", argv[1]);
        return 1;
    }
    if (bmf_parse(&font, bytes, size, &error) != BMF_OK) {
        char text[BMF_ERROR_TEXT_SIZE];
        fprintf(stderr, "draw_png: %s: %s\n", argv[1], bmf_format_error(&error, text, sizeof text));
        free(bytes);
        return 1;
    }
    length = strlen(argv[2]);
    codes = malloc(length + 1);
    if (codes == NULL) {
        free(bytes);
        return 1;
    }
    memcpy(codes, argv[2], length + 1);
    code_count = latin1_from_utf8(codes);
    bmf_cfont_measure(&example_font, argv[2], length, 1, &c_extent);
    bmf_measure(&font, (const unsigned char *)codes, code_count, &bmf_extent_of_text);

    /* The compiled-in font's line on top, the file's line below it. */
    width = (c_extent.width > bmf_extent_of_text.width ? c_extent.width : bmf_extent_of_text.width) + 8;
    c_baseline = 4 + example_font.ascender;
    bmf_baseline = c_baseline + example_font.descender + 4 + font.baseline;
    height = bmf_baseline + font.line_advance - font.baseline + 4;
    if (width > 8192 || height > 8192) {
        fprintf(stderr, "draw_png: the text is too long for one image\n");
        free(codes);
        free(bytes);
        return 1;
    }
    image = calloc((size_t)width * (size_t)height, 1);
    if (image == NULL) {
        free(codes);
        free(bytes);
        return 1;
    }
    bmf_target_init(&target, BMF_TARGET_GRAY8, image, (int)width, height, (size_t)width);
    bmf_cfont_draw_utf8(&example_font, &target, argv[2], length, 4, c_baseline);
    bmf_draw_to(&font, &target, (const unsigned char *)codes, code_count, 4, bmf_baseline);

    ok = stbi_write_png(argv[3], (int)width, height, 1, image, (int)width);
    if (!ok) {
        fprintf(stderr, "draw_png: cannot write %s\n", argv[3]);
    }
    free(image);
    free(codes);
    free(bytes);
    return ok ? 0 : 1;
}
