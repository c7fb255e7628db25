#include "atl_registry.h"

#include <cstring>
#include <cwchar>

CRegKey& CRegKey::operator=(CRegKey&& other) noexcept {
    // Without this test a self-move would close the key and leave the object holding nothing.
    if (this != &other) {
        Close();
        m_hKey = other.Detach();
    }
    return *this;
}

HKEY CRegKey::Detach() noexcept {
    HKEY hKey = m_hKey;
    m_hKey = nullptr;
    return hKey;
}

LONG CRegKey::Open(HKEY hKeyParent, LPCSTR lpszKeyName, REGSAM samDesired) {
    HKEY hKey = nullptr;
    LONG result = ::RegOpenKeyExA(hKeyParent, lpszKeyName, 0, samDesired, &hKey);
    // The old key is closed only now, so a failed call leaves it in place and hKeyParent may be
    // the held key itself.
    if (result == ERROR_SUCCESS) {
        Close();
        m_hKey = hKey;
    }
    return result;
}

LONG CRegKey::Create(HKEY hKeyParent, LPCSTR lpszKeyName, LPSTR lpszClass, DWORD dwOptions, REGSAM samDesired,
                     LPSECURITY_ATTRIBUTES lpSecAttr, LPDWORD lpdwDisposition) {
    HKEY hKey = nullptr;
    DWORD disposition = 0;
    LONG result = ::RegCreateKeyExA(hKeyParent, lpszKeyName, 0, lpszClass, dwOptions, samDesired, lpSecAttr, &hKey,
                                    &disposition);
    if (lpdwDisposition != nullptr)
        *lpdwDisposition = disposition;
    if (result == ERROR_SUCCESS) {
        Close();
        m_hKey = hKey;
    }
    return result;
}

LONG CRegKey::Close() {
    LONG result = ERROR_SUCCESS;
    if (m_hKey != nullptr) {
        result = ::RegCloseKey(m_hKey);
        m_hKey = nullptr;
    }
    return result;
}

LONG CRegKey::QueryValue(LPCSTR pszValueName, DWORD* pdwType, void* pData, ULONG* pnBytes) {
    return ::RegQueryValueExA(m_hKey, pszValueName, nullptr, pdwType, static_cast<LPBYTE>(pData), pnBytes);
}

LONG CRegKey::SetValue(LPCSTR pszValueName, DWORD dwType, const void* pValue, ULONG nBytes) {
    return ::RegSetValueExA(m_hKey, pszValueName, 0, dwType, static_cast<const BYTE*>(pValue), nBytes);
}

LONG CRegKey::QueryStringValue(LPCSTR pszValueName, LPSTR pszValue, ULONG* pnChars) {
    DWORD type = REG_NONE;
    ULONG bytes = *pnChars;
    LONG result = QueryValue(pszValueName, &type, pszValue, &bytes);
    *pnChars = bytes;
    // When the buffer is too small the result is ERROR_MORE_DATA, and *pnChars already holds the
    // size needed.
    if (result != ERROR_SUCCESS)
        return result;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return ERROR_INVALID_DATA;
    // The zero test keeps bytes - 1 from wrapping round.
    if (bytes != 0 && pszValue[bytes - 1] != '\0')
        return ERROR_INVALID_DATA;
    return ERROR_SUCCESS;
}

LONG CRegKey::QueryDWORDValue(LPCSTR pszValueName, DWORD& dwValue) {
    DWORD type = REG_NONE;
    DWORD value = 0;
    ULONG bytes = sizeof value;
    LONG result = QueryValue(pszValueName, &type, &value, &bytes);
    if (result != ERROR_SUCCESS)
        return result;
    // A REG_DWORD stored with only 2 bytes is read without an error and is turned away here.
    if (type != REG_DWORD || bytes != sizeof value)
        return ERROR_INVALID_DATA;
    dwValue = value;
    return ERROR_SUCCESS;
}

LONG CRegKey::SetStringValue(LPCSTR pszValueName, LPCSTR pszValue, DWORD dwType) {
    // strlen leaves out the NUL, hence the + 1: "abc" is stored as 4 bytes.
    return SetValue(pszValueName, dwType, pszValue, static_cast<ULONG>(std::strlen(pszValue) + 1));
}

LONG CRegKey::SetDWORDValue(LPCSTR pszValueName, DWORD dwValue) {
    return SetValue(pszValueName, REG_DWORD, &dwValue, sizeof dwValue);
}

LONG CRegKey::QueryStringValue(LPCWSTR pszValueName, LPWSTR pszValue, ULONG* pnChars) {
    DWORD type = REG_NONE;
    ULONG bytes = *pnChars * sizeof(WCHAR);
    LONG result = ::RegQueryValueExW(m_hKey, pszValueName, nullptr, &type, reinterpret_cast<LPBYTE>(pszValue), &bytes);
    *pnChars = bytes / sizeof(WCHAR);
    if (result != ERROR_SUCCESS)
        return result;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return ERROR_INVALID_DATA;
    // An odd byte count is no UTF-16 text; an even one must end in a NUL.
    if (bytes % sizeof(WCHAR) != 0 || (bytes != 0 && pszValue[bytes / sizeof(WCHAR) - 1] != L'\0'))
        return ERROR_INVALID_DATA;
    return ERROR_SUCCESS;
}

LONG CRegKey::SetStringValue(LPCWSTR pszValueName, LPCWSTR pszValue, DWORD dwType) {
    return ::RegSetValueExW(m_hKey, pszValueName, 0, dwType, reinterpret_cast<const BYTE*>(pszValue),
                            static_cast<DWORD>((std::wcslen(pszValue) + 1) * sizeof(WCHAR)));
}
