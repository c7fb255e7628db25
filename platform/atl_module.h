#pragma once

// The application module: the program's instance handles and the hand-over of
// the object whose window is being created to that window's first message.

#include <windows.h>

// One pending creation: the object and the thread that creates its window. The
// node lives in the window object, so registering it cannot fail.
struct CreateWndData {
    void* m_pThis = nullptr;
    DWORD m_dwThreadID = 0;
    CreateWndData* m_pNext = nullptr;
};

class CAppModule {
public:
    CAppModule();
    ~CAppModule();
    CAppModule(const CAppModule&) = delete;
    CAppModule& operator=(const CAppModule&) = delete;

    // objMap and libId are accepted for the callers' sake; this module has no
    // COM objects to register.
    HRESULT Init(void* objMap, HINSTANCE instance, const GUID* libId = nullptr);
    void Term();

    HINSTANCE GetModuleInstance() const { return m_hInst; }
    HINSTANCE GetResourceInstance() const { return m_hInstResource; }
    DWORD GetMainThreadID() const { return m_dwMainThreadID; }

    // The creator registers its object just before the window is created; the
    // window's first message takes it (the newest one of the calling thread).
    void AddCreateWndData(CreateWndData* data, void* object);
    void* ExtractCreateWndData();
    // Drops a registration that no window took (the creation failed early).
    void RemoveCreateWndData(CreateWndData* data);

private:
    HINSTANCE m_hInst = nullptr;
    HINSTANCE m_hInstResource = nullptr;
    DWORD m_dwMainThreadID = 0;
    CRITICAL_SECTION m_lock;
    CreateWndData* m_pCreateWndList = nullptr;
};

extern CAppModule _Module;
