// The fixture of the report tests: the report state is process-wide and never
// cleared by the program, so each case starts from the state at load, and the
// echo of each piece goes to NUL rather than flooding the test's own output.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "crash_report_format.h"

class ReportStateTest : public ::testing::Test {
protected:
    ReportStateTest() : saved_(GetStdHandle(STD_OUTPUT_HANDLE)) { SetStdHandle(STD_OUTPUT_HANDLE, nul_); }
    ~ReportStateTest() override {
        SetStdHandle(STD_OUTPUT_HANDLE, saved_);
        CloseHandle(nul_);
    }
    void SetUp() override {
        memset(static_cast<void*>(&CurrentReport()), 0, sizeof(ReportRecord));
    }
    std::string Report() const { return std::string(CurrentReport().Text, static_cast<size_t>(CurrentReport().Length)); }

private:
    HANDLE saved_;
    HANDLE nul_ = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
};
