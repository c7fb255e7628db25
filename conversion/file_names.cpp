/*
 * Converts names between UTF-8, UTF-16 and the ANSI code page, and opens or removes files by their
 * UTF-8 names. On Windows UTF-16 is the hub: Widen does the inward half, and going from one byte
 * encoding to the other chains two conversions. A conversion that fails yields an empty string,
 * not an error. Elsewhere names reach the C library byte for byte.
 */
#include "file_names.h"

#ifdef _WIN32
#include <windows.h>
#endif

#ifdef _WIN32

namespace {

std::wstring Widen(UINT codePage, DWORD flags, const char* text, int length) {
    if (length <= 0) {
        return std::wstring();
    }
    // The first call only measures, the second fills. With the length passed explicitly no
    // terminator is counted, so the string gets its exact size.
    const int chars = ::MultiByteToWideChar(codePage, flags, text, length, nullptr, 0);
    if (chars <= 0) {
        return std::wstring();
    }
    std::wstring wide(static_cast<std::size_t>(chars), L'\0');
    ::MultiByteToWideChar(codePage, flags, text, length, &wide[0], chars);
    return wide;
}

}  // namespace

bool IsUtf8(const std::string& text) {
    // Empty text is answered first, since MultiByteToWideChar returns 0 for a zero length just as
    // it does for malformed input.
    return text.empty() || ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                                 static_cast<int>(text.size()), nullptr, 0) > 0;
}

std::wstring WideFromUtf8(const std::string& text) {
    const int length = static_cast<int>(text.size());
    if (length == 0) {
        return std::wstring();
    }
    std::wstring wide = Widen(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length);
    // Empty here means the strict pass refused the bytes. A lone E9, for example, is malformed
    // UTF-8, but under code page 1252 the second pass makes it U+00E9.
    return !wide.empty() ? wide : Widen(CP_ACP, 0, text.data(), length);
}

std::wstring WideFromUtf8(const char* text) {
    return WideFromUtf8(std::string(text != nullptr ? text : ""));
}

std::string Utf8FromWide(const std::wstring& text) {
    const int length = static_cast<int>(text.size());
    if (length == 0) {
        return std::string();
    }
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return std::string();
    }
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, &narrow[0], bytes, nullptr, nullptr);
    return narrow;
}

std::string Utf8FromWide(const wchar_t* text) {
    return Utf8FromWide(std::wstring(text != nullptr ? text : L""));
}

std::string Utf8FromAnsi(const std::string& text) {
    return Utf8FromWide(Widen(CP_ACP, 0, text.data(), static_cast<int>(text.size())));
}

std::string AnsiFromUtf8(const std::string& text) {
    const std::wstring wide = WideFromUtf8(text);
    if (wide.empty()) {
        return std::string();
    }
    const int length = static_cast<int>(wide.size());
    const int bytes = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return std::string();
    }
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide.data(), length, &narrow[0], bytes, nullptr, nullptr);
    return narrow;
}

std::FILE* OpenFileByName(const char* path, const char* mode) {
    // Both temporary strings live until the call returns, which keeps their c_str() pointers
    // valid.
    return ::_wfopen(WideFromUtf8(path).c_str(), WideFromUtf8(mode).c_str());
}

bool RemoveFileByName(const char* path) {
    return ::_wremove(WideFromUtf8(path).c_str()) == 0;
}

#else

std::string Utf8FromAnsi(const std::string& text) {
    return text;
}

std::string AnsiFromUtf8(const std::string& text) {
    return text;
}

std::FILE* OpenFileByName(const char* path, const char* mode) {
    return std::fopen(path, mode);
}

bool RemoveFileByName(const char* path) {
    // A file that did not exist also gives false.
    return std::remove(path) == 0;
}

#endif
