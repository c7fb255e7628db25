#pragma once

#include <string>

// The one way in which font loading and conversion speak to the user. The log
// panel implements it; tests implement it to capture what was said. Loading and
// conversion always pass false for both flags.
class IConversionLog {
public:
    virtual void AppendText(const std::string& text, bool withTimestamp, bool bold) = 0;

protected:
    ~IConversionLog() = default;
};
