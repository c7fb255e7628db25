#pragma once
// The conversion's defaults and limits, for the dialog, the settings store,
// quillorc and the core alike.

// Height in 1/64 point: 768 is 12 points.
constexpr int kDefaultHeight = 768;
// Dots per inch, both axes.
constexpr int kDefaultDpi = 72;

// The smallest height any caller takes; FreeType raises heights below 64
// (one point) to 64 itself.
constexpr int kMinHeight = 1;
// The dialog's height field and spin control: 255 points, the size from
// which a glyph's bitmap is as tall as a BMF block can be.
constexpr int kDialogMaxHeight = 16320;
// quillorc's --height: anything the registry's 16-bit range of points holds.
constexpr int kMaxHeight = 65535;
// quillorc's --size, in points.
constexpr int kMaxPoints = 1000;
// quillorc's --dpi.
constexpr int kMaxDpi = 2400;
// A BMF glyph is at most 255 pixels each way; far beyond that size FreeType
// would only render bitmaps that are then left out.
constexpr long long kMaxPixelsPerEm = 1024;

// Face indices FreeType opens as faces: a negative one only counts the
// faces, and above 65535 it reads bits 16-30 as a named instance.
constexpr int kMaxFaceIndex = 0xFFFF;
