/*
 * Builds the file exceptions thrown by CFile. OsErrorToException maps an errno to one of the cause
 * values. The constructor composes the what() text once, from the cause name, the file name and
 * the OS message, so what() only returns a stored string. Throw and ThrowOsError construct an
 * exception and throw it in one call.
 */
#include "CFileException.h"

#include <cerrno>
#include <cstring>

namespace {

// genericException and any unknown cause fall to the default text.
const char* CauseName(int cause)
{
    switch (cause) {
    case CFileException::none: return "no error";
    case CFileException::fileNotFound: return "file not found";
    case CFileException::badPath: return "bad path";
    case CFileException::tooManyOpenFiles: return "too many open files";
    case CFileException::accessDenied: return "access denied";
    case CFileException::invalidFile: return "invalid file";
    case CFileException::removeCurrentDir: return "cannot remove the current directory";
    case CFileException::directoryFull: return "directory full";
    case CFileException::badSeek: return "bad seek";
    case CFileException::hardIO: return "hardware I/O error";
    case CFileException::sharingViolation: return "sharing violation";
    case CFileException::lockViolation: return "lock violation";
    case CFileException::diskFull: return "disk full";
    case CFileException::endOfFile: return "end of file";
    default: return "file error";
    }
}

} // namespace

CFileException::CFileException(int cause, LONG lOsError, LPCSTR lpszFileName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszFileName)
{
    // For fileNotFound on "a.txt" with ENOENT, the text is "file not found: a.txt" followed by the
    // strerror text in parentheses; a zero or negative OS error adds no parentheses.
    m_what = CauseName(cause);
    if (!m_strFileName.IsEmpty())
        m_what += std::string(": ") + m_strFileName.str();
    if (lOsError > 0)
        m_what += std::string(" (") + std::strerror(lOsError) + ")";
}

int CFileException::OsErrorToException(LONG lOsError)
{
    switch (lOsError) {
    case 0: return none;
    case ENOENT:
    case ENXIO:
    case ENODEV: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    // EINVAL counts as a bad path; CFile::Open also reports an unusable access mode this way.
    case EINVAL: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return accessDenied;
    case EBADF: return invalidFile;
    case EBUSY:
    case EWOULDBLOCK: return sharingViolation; // EWOULDBLOCK: a lock held by someone else
    case ENOLCK:
    case EDEADLK: return lockViolation;
    case ENOSPC:
    case EDQUOT:
    // EFBIG, a file grown past its size limit, is grouped with a full disk.
    case EFBIG: return diskFull;
    case ESPIPE:
    case EOVERFLOW: return badSeek;
    case EIO: return hardIO;
    // Any errno not listed becomes genericException.
    default: return genericException;
    }
}

void CFileException::ThrowOsError(LONG lOsError, LPCSTR lpszFileName)
{
    throw CFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

void CFileException::Throw(int cause, LONG lOsError, LPCSTR lpszFileName)
{
    throw CFileException(cause, lOsError, lpszFileName);
}

const char* CFileException::what() const noexcept
{
    return m_what.empty() ? "file error" : m_what.c_str();
}
