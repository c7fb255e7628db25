#include "terminate_hook.h"

#include <cxxabi.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <typeinfo>

#include "runtime_check_hook.h"

namespace {

[[noreturn]] void TerminateHook() {
    const char* what = nullptr;
    std::exception_ptr current = std::current_exception();
    if (current) {
        try {
            // Rethrowing is how the exception's object is reached here. The pointer from what()
            // outlives the catch block because current keeps the object alive.
            std::rethrow_exception(current);
        } catch (const std::exception& exception) {
            what = exception.what();
        } catch (...) {
        }
    }
    const std::type_info* type = abi::__cxa_current_exception_type();
    const char* typeName = nullptr;
    char* demangled = nullptr;
    if (type != nullptr) {
        int status = 0;
        // Returns null when the name can't be demangled; the raw name is then shown.
        demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
        typeName = demangled != nullptr ? demangled : type->name();
    }
    static char text[TerminateTextSize];
    FormatTerminateText(text, typeName, what);
    ReportWithoutException(text, AbnormalEndExitCode);
    std::_Exit(static_cast<int>(AbnormalEndExitCode));
}

void AbortHook(int) {
    ReportWithoutException("abort() was called (SIGABRT)", AbnormalEndExitCode);
    std::_Exit(static_cast<int>(AbnormalEndExitCode));
}

}  // namespace

// The C++ run-time's own handler for a call of a pure virtual function goes
// straight to std::terminate, whose report would then say "terminate called
// without an active exception"; this one names what happened.
extern "C" void __cxa_pure_virtual() {
    ReportWithoutException("pure virtual function call", AbnormalEndExitCode);
    std::_Exit(static_cast<int>(AbnormalEndExitCode));
}

void FormatTerminateText(char (&text)[TerminateTextSize], const char* typeName, const char* what) {
    // The words of the C++ run-time's own message for the same end.
    if (typeName == nullptr) {
        snprintf(text, sizeof text, "terminate called without an active exception");
    } else if (what == nullptr) {
        // Throwing 42 ends here, with the type "int" and no what().
        snprintf(text, sizeof text, "terminate called after throwing an instance of '%s'", typeName);
    } else {
        snprintf(text, sizeof text, "terminate called after throwing an instance of '%s'\r\n  what():  %s", typeName,
                 what);
    }
}

void InstallTerminateHooks() {
    // Both are needed, since a direct abort() does not pass through std::terminate.
    std::set_terminate(TerminateHook);
    std::signal(SIGABRT, AbortHook);
}
