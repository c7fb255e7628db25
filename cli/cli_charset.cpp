#include "cli_charset.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "bmf_export.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

const char kLatin1Charset[] = "latin1";

namespace {

std::string Lowered(const std::string& text) {
    std::string lowered;
    for (char c : text) {
        lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lowered;
}

bool AllDigits(const std::string& text) {
    if (text.empty() || text.size() > 5) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

const char kNotSingleByte[] = " is not a single-byte charset: a BMF file holds one byte per character";

#ifdef _WIN32

// The common names that iconv knows, as Windows code page numbers.
UINT CodePageOf(const std::string& name) {
    std::string n = Lowered(name);
    for (char& c : n) {
        c = c == '_' ? '-' : c;
    }
    if (AllDigits(n)) {
        return static_cast<UINT>(std::atoi(n.c_str()));
    }
    struct Named { const char* Prefix; UINT Base; };
    static const Named numbered[] = {
        {"windows-", 0}, {"cp", 0}, {"ibm", 0}, {"iso-8859-", 28590}, {"iso8859-", 28590}, {"iso-8859", 28590},
    };
    for (const Named& named : numbered) {
        const std::string prefix = named.Prefix;
        if (n.compare(0, prefix.size(), prefix) == 0 && AllDigits(n.substr(prefix.size()))) {
            return named.Base + static_cast<UINT>(std::atoi(n.c_str() + prefix.size()));
        }
    }
    static const struct { const char* Name; UINT CodePage; } aliases[] = {
        {"koi8-r", 20866}, {"koi8-u", 21866}, {"us-ascii", 20127}, {"ascii", 20127}, {"utf-8", CP_UTF8},
        {"utf8", CP_UTF8}, {"latin2", 28592}, {"latin9", 28605}, {"macintosh", 10000}, {"mac", 10000},
    };
    for (const auto& alias : aliases) {
        if (n == alias.Name) {
            return alias.CodePage;
        }
    }
    return 0;
}

bool PlatformCharacters(const std::string& name, std::uint32_t (&characters)[256], std::string& error) {
    const UINT codePage = CodePageOf(name);
    CPINFO info = {};
    if (codePage == 0 || !IsValidCodePage(codePage) || !GetCPInfo(codePage, &info)) {
        error = "unknown charset '" + name + "' (try a name such as CP1252, ISO-8859-2, KOI8-R or a code page number)";
        return false;
    }
    if (info.MaxCharSize != 1) {
        error = "'" + name + "'" + kNotSingleByte;
        return false;
    }
    for (int code = 0; code < 256; ++code) {
        const char byte = static_cast<char>(code);
        wchar_t wide[4] = {};
        const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &byte, 1, wide, 4);
        characters[code] = length == 1 && !(wide[0] >= 0xD800 && wide[0] <= 0xDFFF) ? wide[0] : kBmfNoCharacter;
    }
    return true;
}

#else

class Converter {
public:
    explicit Converter(const char* from) : handle_(iconv_open("UTF-32LE", from)) {}
    ~Converter() {
        if (handle_ != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(handle_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool Opened() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    // One byte converted from a fresh state: the characters it gave, or -1
    // when it is undefined, -2 when it only begins a longer sequence.
    int Convert(unsigned char byte, std::uint32_t (&out)[4]) {
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        char in[1] = {static_cast<char>(byte)};
        char* inPtr = in;
        std::size_t inLeft = 1;
        char* outPtr = reinterpret_cast<char*>(out);
        std::size_t outLeft = sizeof out;
        const std::size_t result = iconv(handle_, &inPtr, &inLeft, &outPtr, &outLeft);
        if (result == static_cast<std::size_t>(-1)) {
            return errno == EINVAL ? -2 : -1;
        }
        // A stateful charset may only write its characters when the state is flushed.
        iconv(handle_, nullptr, nullptr, &outPtr, &outLeft);
        return static_cast<int>((sizeof out - outLeft) / 4);
    }

private:
    iconv_t handle_;
};

bool PlatformCharacters(const std::string& name, std::uint32_t (&characters)[256], std::string& error) {
    // A bare number is the code page of that number, as on Windows.
    const std::string iconvName = AllDigits(name) ? "CP" + name : name;
    Converter converter(iconvName.c_str());
    if (!converter.Opened()) {
        error = "unknown charset '" + name + "' (try a name such as CP1252, ISO-8859-2, KOI8-R; 'iconv -l' lists them)";
        return false;
    }
    for (int code = 0; code < 256; ++code) {
        std::uint32_t out[4] = {};
        const int produced = converter.Convert(static_cast<unsigned char>(code), out);
        if (produced == -2) {
            error = "'" + name + "'" + kNotSingleByte;
            return false;
        }
        // Bytes are little-endian UTF-32 whatever the host: assemble them.
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(out);
        const std::uint32_t character = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
        characters[code] = produced == 1 ? character : kBmfNoCharacter;
    }
    return true;
}

#endif

}  // namespace

bool CharsetCharacters(const std::string& name, std::uint32_t (&characters)[256], std::string& error) {
    if (name.empty()) {
        error = "--charset needs a charset's name, such as latin1 or CP1252";
        return false;
    }
    if (Lowered(name) == kLatin1Charset) {
        for (int code = 0; code < 256; ++code) {
            characters[code] = static_cast<std::uint32_t>(code);
        }
        return true;
    }
    return PlatformCharacters(name, characters, error);
}
