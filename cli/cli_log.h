#pragma once

#include <string>
#include <vector>

#include "conversion_log.h"
#include "file_names.h"

// The core's messages kept in order, to be printed (or put in JSON) later;
// the core says names in UTF-8, quillorc keeps them in the ANSI code page.
class MessageList : public IConversionLog {
public:
    void AppendText(const std::string& text, bool, bool) override { Messages.push_back(AnsiFromUtf8(text)); }
    std::vector<std::string> Messages;
};
