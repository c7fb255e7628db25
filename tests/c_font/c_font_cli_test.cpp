// quillorc convert --format c as a script runs it: what it refuses, what it
// writes where, and what it keeps.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion_test_support.h"
#include "quillorc_runner.h"

namespace {

using quillor_test::Lines;
using quillor_test::QuillorcRun;
using quillor_test::RunQuillorc;
using quillor_test::TempFolder;
using Words = std::vector<std::string>;

// The font both tests convert. The "two fonts" case passes it a second time to make an extra
// input.
const std::string kSans = QUILLOR_C_FONT_FACE;

struct UsageCase {
    const char* Name;
    Words Args;  // after "convert FONT -o {folder}/font.c"
    // Text that must appear in the first line of the error output.
    const char* Saying;
};

TEST(CFontCommand, RefusesWrongOptionsAndWritesNothing) {
    const UsageCase cases[] = {
        {"no name", {"--format", "c"}, "--name IDENT"},
        {"name not an identifier", {"--format", "c", "--name", "12px"}, "not a C identifier"},
        {"name a keyword", {"--format", "c", "--name", "char"}, "C keyword"},
        {"depth 3", {"--format", "c", "--name", "font", "--bpp", "3"}, "--bpp wants 1, 2, 4 or 8"},
        {"depth for a BMF file", {"--bpp", "1"}, "for --format c"},
        {"unknown format", {"--format", "h"}, "--format wants bmf or c"},
        {"two sizes", {"--format", "c", "--name", "font", "--size", "10,12", "-o", "{size}.c"}, "one size"},
        {"header on the source", {"--format", "c", "--name", "font", "--header", "{out}"}, "--header"},
        {"two fonts", {"--format", "c", "--name", "font", kSans}, "one font at one size"},
        {"standard output", {"--format", "c", "--name", "font", "-o", "-"}, "-o FILE.c"},
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh folder for each case, so one case's stray output cannot be blamed on another.
        TempFolder folder;
        Words args = {"convert", kSans, "-o", folder.File("font.c")};
        for (const std::string& arg : c.Args) {
            // "{out}" becomes the path already given to -o, which makes header and source the same
            // file. "{size}.c" keeps its braces and only gains the folder, so the command itself
            // sees the pattern.
            args.push_back(arg == "{out}" ? folder.File("font.c") : arg == "{size}.c" ? folder.File("{size}.c") : arg);
        }
        // The last -o wins nothing: a repeated option is refused, so keep one.
        if (std::find(c.Args.begin(), c.Args.end(), "-o") != c.Args.end()) {
            // Elements 2 and 3 are the default "-o" and its path. Removing them leaves "convert",
            // the font and the case's own arguments, so the refusal comes from the value under
            // test and not from a repeated option.
            args.erase(args.begin() + 2, args.begin() + 4);
        }
        const QuillorcRun run = RunQuillorc(args);
        // Wrong usage exits with 2; a conversion that was accepted but rendered nothing exits with
        // 1, as the next test shows.
        EXPECT_EQ(run.ExitCode, 2) << run.Err;
        const std::vector<std::string> lines = Lines(run.Err);
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines[0].find(c.Saying), std::string::npos) << lines[0];
        // A refusal has to come before any file is created, even an empty one.
        EXPECT_TRUE(folder.Names().empty());
    }
}

// -o NAME.h writes the header alone; -o NAME.c with --header both; a font
// with nothing rendered is said so and leaves an earlier file as it was.
TEST(CFontCommand, WritesSourceHeaderOrBothAndKeepsFilesOnFailure) {
    // All three runs share this folder: the second adds the source beside the first run's header,
    // and the third tries to replace that source.
    TempFolder folder;
    QuillorcRun run = RunQuillorc({"convert", kSans, "--format", "c", "--name", "sans", "--size", "8", "--codes",
                                   "48-57", "-o", folder.File("sans.h")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"sans.h"}));
    const auto header = quillor_test::ReadBytes(folder.File("sans.h"));
    const std::string headerText(header.begin(), header.end());
    EXPECT_NE(headerText.find("extern const bmf_cfont sans;"), std::string::npos);
    // The header declares the font only; the bitmap array belongs in the source.
    EXPECT_EQ(headerText.find("sans_bitmaps"), std::string::npos);

    run = RunQuillorc({"convert", kSans, "--format", "c", "--name", "sans", "--size", "8", "--codes", "48-57",
                       "--bpp", "4", "-o", folder.File("sans.c"), "--header", folder.File("sans.h"), "--json"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"sans.c", "sans.h"}));
    // Kept as bytes until the end of the test, where it is compared with the file after the failed
    // run.
    const auto source = quillor_test::ReadBytes(folder.File("sans.c"));
    const std::string sourceText(source.begin(), source.end());
    EXPECT_NE(sourceText.find("const bmf_cfont sans = {"), std::string::npos);
    EXPECT_NE(sourceText.find("4, /* bits per pixel */"), std::string::npos);
    EXPECT_NE(run.Out.find("\"written\": true"), std::string::npos) << run.Out;

    // Codes 1 to 8 map to nothing in the face.
    run = RunQuillorc({"convert", kSans, "--format", "c", "--name", "sans", "--codes", "1-8", "-o",
                       folder.File("sans.c")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("no code rendered"), std::string::npos) << run.Err;
    // The failed run named this same file in -o, so equal bytes show that it was neither truncated
    // nor rewritten.
    EXPECT_EQ(quillor_test::ReadBytes(folder.File("sans.c")), source);
}

}  // namespace
