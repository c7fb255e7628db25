// Every file that the conversion tests wrote, kept by their run with
// QUILLOR_KEEP_BMF_FILES; ctest makes that run first and names the folder
// in QUILLOR_CONVERSION_OUTPUT.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "conversion_test_support.h"
#include "reader_test_support.h"

TEST(ConversionTestOutput, EveryFileAgreesWithTheTestReader) {
    const char* folder = std::getenv("QUILLOR_CONVERSION_OUTPUT");
    ASSERT_NE(folder, nullptr);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        quillor_test::ExpectSameAsTestReader(quillor_test::ReadBytes(entry.path().string()));
        ++files;
    }
    // The conversion tests write well over a dozen files; far fewer means the run kept none.
    EXPECT_GT(files, 10);
}
