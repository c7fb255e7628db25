/* greeting.c - a freestanding Cortex-M0 example: a line of text drawn into an
   RGB565 framebuffer straight from flash. No library, no heap, nothing in
   .data or .bss; the font (example_font.c from quillorc convert --format c
   --bpp 1) and the reader (bmf_cfont.c) are compiled beside it:

     clang --target=thumbv6m-none-eabi -ffreestanding -Os -std=c99 -c \
         greeting.c example_font.c bmf_cfont.c

   The display driver owns the framebuffer and calls show_greeting with it. */

#include "bmf_cfont.h"
#include "example_font.h"

#define SCREEN_WIDTH 240
#define SCREEN_HEIGHT 135

static const char greeting[] = "Hello from flash!";

/* Draws the greeting in white, centred, over a dark blue framebuffer of
   SCREEN_WIDTH x SCREEN_HEIGHT pixels, and returns where the text ends. */
long long show_greeting(unsigned short *framebuffer);

long long show_greeting(unsigned short *framebuffer) {
    bmf_target target;
    bmf_cextent extent;
    int i, width;
    for (i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i) {
        framebuffer[i] = 0x0010u;
    }
    bmf_target_init(&target, BMF_TARGET_RGB565, framebuffer, SCREEN_WIDTH, SCREEN_HEIGHT, SCREEN_WIDTH * 2);
    target.color = 0xFFFFu;
    bmf_cfont_measure(&example_font, greeting, sizeof greeting - 1, 1, &extent);
    width = extent.width < SCREEN_WIDTH ? (int)extent.width : SCREEN_WIDTH;
    return bmf_cfont_draw_utf8(&example_font, &target, greeting, sizeof greeting - 1, (SCREEN_WIDTH - width) / 2,
                               (SCREEN_HEIGHT - example_font.line_height) / 2 + example_font.ascender);
}
