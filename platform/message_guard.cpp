/*
 * Runs window message work through one shared atomic guard pointer, loaded once per call, or
 * directly while it is null.
 */
#include "message_guard.h"

#include <atomic>

namespace quillor_platform {

namespace {
std::atomic<MessageGuard> Guard{nullptr};
}  // namespace

void SetMessageGuard(MessageGuard guard) {
    Guard = guard;
}

void RunGuarded(MessageWork work, void* context) {
    if (MessageGuard guard = Guard.load()) {
        guard(work, context);
    } else {
        work(context);
    }
}

}  // namespace quillor_platform
