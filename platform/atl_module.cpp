/*
 * Holds the program's instance handles and a linked list of pending window creations. A creator
 * adds its node before the creation call, the window's first message extracts it on the same
 * thread, and the creator then removes it in case no message did. One critical section guards the
 * list against creations on several threads.
 */
#include "atl_module.h"

CAppModule _Module;

CAppModule::CAppModule() {
    InitializeCriticalSection(&m_lock);
    // Usable before Init: the executable is the module until told otherwise.
    m_hInst = m_hInstResource = GetModuleHandleA(nullptr);
}

CAppModule::~CAppModule() {
    DeleteCriticalSection(&m_lock);
}

HRESULT CAppModule::Init(void*, HINSTANCE instance, const GUID*) {
    m_hInst = m_hInstResource = instance ? instance : GetModuleHandleA(nullptr);
    m_dwMainThreadID = GetCurrentThreadId();
    return S_OK;
}

void CAppModule::Term() {
    EnterCriticalSection(&m_lock);
    m_pCreateWndList = nullptr;
    LeaveCriticalSection(&m_lock);
    m_dwMainThreadID = 0;
}

void CAppModule::AddCreateWndData(CreateWndData* data, void* object) {
    data->m_pThis = object;
    data->m_dwThreadID = GetCurrentThreadId();
    EnterCriticalSection(&m_lock);
    data->m_pNext = m_pCreateWndList;
    m_pCreateWndList = data;
    LeaveCriticalSection(&m_lock);
}

void* CAppModule::ExtractCreateWndData() {
    const DWORD thread = GetCurrentThreadId();
    void* object = nullptr;
    EnterCriticalSection(&m_lock);
    for (CreateWndData** link = &m_pCreateWndList; *link != nullptr; link = &(*link)->m_pNext) {
        // With nodes A2, B1, A1 in the list, thread A takes A2 and leaves B1 and A1.
        if ((*link)->m_dwThreadID == thread) {
            object = (*link)->m_pThis;
            *link = (*link)->m_pNext;
            break;
        }
    }
    LeaveCriticalSection(&m_lock);
    return object;
}

void CAppModule::RemoveCreateWndData(CreateWndData* data) {
    EnterCriticalSection(&m_lock);
    // Once the window has taken its object the node is already unlinked, and the search changes
    // nothing.
    for (CreateWndData** link = &m_pCreateWndList; *link != nullptr; link = &(*link)->m_pNext) {
        if (*link == data) {
            *link = data->m_pNext;
            break;
        }
    }
    LeaveCriticalSection(&m_lock);
}
