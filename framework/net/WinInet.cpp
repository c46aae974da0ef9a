// The Internet handle functions: argument checks and the exception boundary
// in front of InternetSession and InternetRequest.

#include "WinInet.h"

#include "InternetHandle.h"
#include "InternetLastError.h"
#include "InternetRequest.h"
#include "InternetSession.h"

namespace {

// AsSession yields null for a handle that is not a root. A URL handle passed where a root is
// expected is therefore refused just like a closed handle.
InternetSession* SessionOf(HINTERNET h)
{
    InternetHandle* handle = InternetHandle::Find(h);
    return handle != nullptr ? handle->AsSession() : nullptr;
}

// Likewise, a root handle passed where a URL handle is expected gives null.
InternetRequest* RequestOf(HINTERNET h)
{
    InternetHandle* handle = InternetHandle::Find(h);
    return handle != nullptr ? handle->AsRequest() : nullptr;
}

} // namespace

HINTERNET InternetOpenA(LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR proxyBypass, DWORD flags)
{
    // Every call is synchronous, so the flags have no effect; the cast only marks the parameter as
    // used.
    static_cast<void>(flags);
    // Create is noexcept, but the handle conversion is not proven so here. The catch turns any
    // exception into a null return with an error text.
    try {
        InternetSession* session = InternetSession::Create(agent, accessType, proxy, proxyBypass);
        return session != nullptr ? session->Handle() : nullptr;
    } catch (...) {
        InternetLastError::Set("out of memory");
        return nullptr;
    }
}

HINTERNET InternetOpenUrlA(HINTERNET hInternet, LPCSTR url, LPCSTR headers, DWORD headersLength, DWORD flags,
                           DWORD_PTR context)
{
    try {
        InternetSession* session = SessionOf(hInternet);
        if (session == nullptr) {
            InternetLastError::Set("not an open root handle");
            return nullptr;
        }
        InternetRequest* request = InternetRequest::Open(*session, url, headers, headersLength, flags, context);
        return request != nullptr ? request->Handle() : nullptr;
    } catch (...) {
        InternetLastError::Set("out of memory");
        return nullptr;
    }
}

BOOL InternetReadFile(HINTERNET hFile, LPVOID buffer, DWORD toRead, DWORD* bytesRead)
{
    try {
        // Zeroing first means a refused call still reports 0 bytes whenever the out-pointer itself
        // is usable.
        if (bytesRead != nullptr)
            *bytesRead = 0;
        InternetRequest* request = RequestOf(hFile);
        // A null buffer is accepted only when toRead is 0.
        if (request == nullptr || bytesRead == nullptr || (buffer == nullptr && toRead > 0)) {
            InternetLastError::Set("invalid argument");
            return FALSE;
        }
        std::size_t n = 0;
        // When Read fails, FALSE is returned without any error text being set here.
        if (!request->Read(static_cast<char*>(buffer), toRead, n))
            return FALSE;
        *bytesRead = static_cast<DWORD>(n);
        return TRUE;
    } catch (...) {
        InternetLastError::Set("out of memory");
        return FALSE;
    }
}

BOOL InternetCloseHandle(HINTERNET hInternet)
{
    try {
        InternetHandle* handle = InternetHandle::Find(hInternet);
        if (handle == nullptr) {
            InternetLastError::Set("not an open handle");
            return FALSE;
        }
        // Deleting runs the session's or the request's destructor; for a root, that also deletes
        // every request still attached to it.
        delete handle;
        InternetLastError::Clear();
        return TRUE;
    } catch (...) {
        // This path leaves the last-error text as it was.
        return FALSE;
    }
}

BOOL InternetSetOptionA(HINTERNET hInternet, DWORD option, LPVOID buffer, DWORD bufferLength)
{
    InternetSession* session = nullptr;
    // Only the handle lookup is guarded. SetOption and QueryOption are noexcept, and a throw here
    // leaves session null, which is reported as an invalid argument.
    try {
        session = SessionOf(hInternet);
    } catch (...) {
    }
    // Only the first DWORD of the buffer is read, so a longer buffer is accepted.
    if (session == nullptr || buffer == nullptr || bufferLength < sizeof(DWORD)) {
        InternetLastError::Set("invalid argument");
        return FALSE;
    }
    // The value's range (1 to 600000) and the option itself are both checked inside SetOption.
    if (!session->SetOption(option, *static_cast<const DWORD*>(buffer))) {
        InternetLastError::Set("unknown option or value out of range");
        return FALSE;
    }
    return TRUE;
}

BOOL InternetQueryOptionA(HINTERNET hInternet, DWORD option, LPVOID buffer, DWORD* bufferLength)
{
    InternetSession* session = nullptr;
    try {
        session = SessionOf(hInternet);
    } catch (...) {
    }
    // The caller's buffer must hold at least one DWORD; on success *bufferLength is overwritten
    // with sizeof(DWORD), for example 4 when an 8 was passed in.
    if (session == nullptr || buffer == nullptr || bufferLength == nullptr || *bufferLength < sizeof(DWORD)) {
        InternetLastError::Set("invalid argument");
        return FALSE;
    }
    DWORD value = 0;
    if (!session->QueryOption(option, value)) {
        InternetLastError::Set("unknown option");
        return FALSE;
    }
    *static_cast<DWORD*>(buffer) = value;
    *bufferLength = sizeof(DWORD);
    return TRUE;
}

LPCSTR InternetGetLastErrorText()
{
    // The text comes from InternetLastError.
    return InternetLastError::Text();
}
