// The texts of reports without an exception record (a failed run-time check,
// std::terminate), and the installer's contract.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <runtime_check_installer.h>

#include "runtime_check_hook.h"
#include "terminate_hook.h"

namespace {

// Each text is compared whole, so the quoting, the CRLF and the two spaces before what() are part
// of the contract. A null type name selects the sentence without an exception, and a null What
// drops the second line.
TEST(TerminateText, TypeAndWhatWhereKnown) {
    struct Case {
        const char* TypeName;
        const char* What;
        const char* Expected;
    } cases[] = {
        {nullptr, nullptr, "terminate called without an active exception"},
        {"int", nullptr, "terminate called after throwing an instance of 'int'"},
        {"std::length_error", "vector::reserve",
         "terminate called after throwing an instance of 'std::length_error'\r\n  what():  vector::reserve"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Expected);
        char text[TerminateTextSize];
        // The buffer starts without a zero byte, so the terminator that EXPECT_STREQ relies on has
        // to come from the formatter.
        memset(text, 'x', sizeof text);
        FormatTerminateText(text, c.TypeName, c.What);
        EXPECT_STREQ(text, c.Expected);
    }
    // At twice the buffer size this text cannot fit behind the type name. A length of exactly
    // TerminateTextSize - 1 then shows both that the space is used up and that the last byte holds
    // the terminator.
    std::string longWhat(2 * TerminateTextSize, 'w');
    char text[TerminateTextSize];
    FormatTerminateText(text, "std::runtime_error", longWhat.c_str());
    EXPECT_EQ(strlen(text), static_cast<size_t>(TerminateTextSize - 1)) << "cut to the buffer, terminated";
}

TEST(RuntimeCheckText, NullFileAndModuleGetStandIns) {
    char text[RuntimeCheckTextSize];
    // The arguments run number, type, file, line, module, message, while the text puts the module
    // before the file. Swapping the two pointers would still compile, which is why the next test
    // uses distinct names.
    FormatRuntimeCheckText(text, 3, 1, nullptr, 0, nullptr, "The variable 'x' is being used without being initialized.");
    EXPECT_STREQ(text,
                 "RTC Failure #3 (user specified type 1) occurred:\r\n\r\n"
                 "Module:\t<unknown module>\r\n"
                 "File:\t<unknown file>\r\n"
                 "Line:\t0\r\n\r\n"
                 "Full Message:\r\n"
                 "The variable 'x' is being used without being initialized.");
}

TEST(RuntimeCheckText, NamedFileAndModule) {
    char text[RuntimeCheckTextSize];
    FormatRuntimeCheckText(text, 2, 0, "main_dlg.cpp", 120, "Quillor.exe", "Stack around 'buffer' was corrupted.");
    EXPECT_STREQ(text,
                 "RTC Failure #2 (user specified type 0) occurred:\r\n\r\n"
                 "Module:\tQuillor.exe\r\nFile:\tmain_dlg.cpp\r\nLine:\t120\r\n\r\n"
                 "Full Message:\r\nStack around 'buffer' was corrupted.");
}

// The length check needs a message longer than the buffer: if RuntimeCheckTextSize grew past 3000
// and the fixed lines, the text would fit and the expected length would be wrong.
TEST(RuntimeCheckText, OverlongMessageStaysInTheBuffer) {
    std::string huge(3000, 'm');
    char text[RuntimeCheckTextSize];
    FormatRuntimeCheckText(text, 1, 1, "f", 1, "m", huge.c_str());
    EXPECT_EQ(strlen(text), static_cast<size_t>(RuntimeCheckTextSize - 1));
}

TEST(RuntimeCheckInstaller, ReturnsThePreviousFunction) {
    // The four steps are one sequence: each relies on the function the step before left installed.
    // The first expects that nothing in this process has installed one yet, and the third puts
    // that state back for later tests.
    EXPECT_EQ(_RTC_SetErrorFunc(RuntimeCheckHook), nullptr);
    EXPECT_EQ(_RTC_GetErrorFunc(), &RuntimeCheckHook);
    EXPECT_EQ(_RTC_SetErrorFunc(nullptr), &RuntimeCheckHook);
    EXPECT_EQ(_RTC_GetErrorFunc(), nullptr);
}

}  // namespace
