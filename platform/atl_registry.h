#pragma once

// A registry key owner: closes its key exactly once, can be moved, not copied.
// Every call returns the system's result code: ERROR_SUCCESS, ERROR_FILE_NOT_FOUND
// for a key or value that is not there, anything else for a failure.

#include <windows.h>

class CRegKey {
public:
    HKEY m_hKey = nullptr;

    CRegKey() noexcept = default;
    ~CRegKey() { Close(); }
    CRegKey(const CRegKey&) = delete;
    CRegKey& operator=(const CRegKey&) = delete;
    CRegKey(CRegKey&& other) noexcept : m_hKey(other.Detach()) {}
    CRegKey& operator=(CRegKey&& other) noexcept;

    operator HKEY() const noexcept { return m_hKey; }
    HKEY Detach() noexcept;

    LONG Open(HKEY hKeyParent, LPCSTR lpszKeyName, REGSAM samDesired = KEY_READ | KEY_WRITE);
    LONG Create(HKEY hKeyParent, LPCSTR lpszKeyName, LPSTR lpszClass = nullptr,
                DWORD dwOptions = REG_OPTION_NON_VOLATILE, REGSAM samDesired = KEY_READ | KEY_WRITE,
                LPSECURITY_ATTRIBUTES lpSecAttr = nullptr, LPDWORD lpdwDisposition = nullptr);
    LONG Close();

    // Raw access: RegQueryValueExA / RegSetValueExA on this key.
    LONG QueryValue(LPCSTR pszValueName, DWORD* pdwType, void* pData, ULONG* pnBytes);
    LONG SetValue(LPCSTR pszValueName, DWORD dwType, const void* pValue, ULONG nBytes);

    // Text of type REG_SZ or REG_EXPAND_SZ (taken as stored, not expanded) that
    // fits into *pnChars bytes with its NUL; *pnChars becomes the byte count
    // returned. Other types and text whose last byte is not NUL give
    // ERROR_INVALID_DATA. On any failure the text must not be used.
    LONG QueryStringValue(LPCSTR pszValueName, LPSTR pszValue, ULONG* pnChars);
    // A REG_DWORD of exactly 4 bytes; anything else gives ERROR_INVALID_DATA and
    // leaves dwValue untouched.
    LONG QueryDWORDValue(LPCSTR pszValueName, DWORD& dwValue);

    // The same in UTF-16 (RegQueryValueExW): *pnChars counts characters, the
    // NUL included. Text stored through the ANSI calls reads as well.
    LONG QueryStringValue(LPCWSTR pszValueName, LPWSTR pszValue, ULONG* pnChars);

    // The text with its terminating NUL.
    LONG SetStringValue(LPCSTR pszValueName, LPCSTR pszValue, DWORD dwType = REG_SZ);
    LONG SetStringValue(LPCWSTR pszValueName, LPCWSTR pszValue, DWORD dwType = REG_SZ);
    LONG SetDWORDValue(LPCSTR pszValueName, DWORD dwValue);
};
