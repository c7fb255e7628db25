#pragma once

#include <string>
#include <vector>

#include "conversion_log.h"

// The core's messages kept in order, to be printed (or put in JSON) later;
// the core says names in UTF-8, as quillorc keeps them.
class MessageList : public IConversionLog {
public:
    void AppendText(const std::string& text, bool, bool) override { Messages.push_back(text); }
    std::vector<std::string> Messages;
};
