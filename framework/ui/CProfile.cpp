/*
 * Reads and writes the profile as an INI file through a GLib key file. Load marks every line GLib
 * would refuse (ProtectLines) and then parses the text. Save writes the key file back with the
 * marks removed (RestoreLines). Reads go through Current, which keeps one parsed copy in m_pCache
 * while stat shows the same file. Each write loads the file afresh, changes one key or group,
 * saves, and drops the cache so the next read parses what is on disk.
 */
#include "CProfile.h"

#include <glib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Owning pointers for GLib objects, so every early return frees them with g_key_file_free or
// g_free.
struct KeyFileDeleter {
    void operator()(GKeyFile* kf) const { g_key_file_free(kf); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, KeyFileDeleter>;

struct CharDeleter {
    void operator()(gchar* p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, CharDeleter>;

// Loaded: parsed. Missing: no file, or stat failed; read as empty. Unusable: the file exists but
// could not be read or parsed, so readers take defaults and writers refuse.
enum class LoadResult { Loaded, Missing, Unusable };

// Lines that GLib's key files do not take but INI files have always had
// (";" comments, text that is neither a group nor a key, keys before the
// first group, lines that are not UTF-8) are carried through GLib as
// comments with this mark in front, so they are skipped when reading and
// written back exactly as they were.
constexpr char kKeptLine[] = "#\x1f";
// Length without the terminating NUL; used to match and strip the mark at a line's start.
constexpr std::size_t kKeptLineLength = sizeof kKeptLine - 1;

// A group header as GLib takes it: '[' is the first non-blank character, ']' the last, and there
// is no other bracket. "[Main]" passes. "[a]b]" fails because its first ']' is not the last
// character, and "x[a]" fails because '[' is not first.
bool IsGroupLine(const std::string& line)
{
    std::size_t end = line.find_last_not_of(" \t\r");
    return end != std::string::npos && line[end] == ']' && line.find('[') == line.find_first_not_of(" \t")
           && line.find('[', line.find('[') + 1) == std::string::npos && line.find(']') == end;
}

std::string ProtectLines(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 64);
    // Set by the first accepted group line; key lines before it are marked, since GLib refuses
    // keys outside a group.
    bool inGroup = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        const bool last = nl == std::string::npos;
        const std::string line = text.substr(start, last ? std::string::npos : nl - start);
        start = last ? text.size() : nl + 1;
        const std::size_t first = line.find_first_not_of(" \t\r");
        // Blank lines (blanks or '\r' only) and '#' comments already pass through GLib, so they
        // are never marked.
        bool keep = first == std::string::npos || line[first] == '#';
        // A line that is not valid UTF-8 keeps keep false and is marked.
        if (!keep && g_utf8_validate(line.data(), static_cast<gssize>(line.size()), nullptr)) {
            if (line[first] == '[') {
                keep = IsGroupLine(line);
                inGroup = inGroup || keep;
            } else if (line[first] != ';' && line[first] != '=' && inGroup) {
                // GLib reads "key[locale]=" its own way; a bracket
                // anywhere else in a key it refuses.
                const std::size_t eq = line.find('=');
                // Accepted only with an '=' and no bracket before it. "size=10" and "name=[x]"
                // pass; "a[b=1" and "name[de]=x" are marked.
                keep = eq != std::string::npos && line.find_first_of("[]") > eq;
            }
        }
        // Each line not accepted above, e.g. "; note" or a key before any group, gets the mark in
        // front, and GLib keeps it as a comment.
        if (!keep)
            out += kKeptLine;
        out += line;
        // A last line without '\n' stays without one, so the text keeps its ending.
        if (!last)
            out += '\n';
    }
    return out;
}

std::string RestoreLines(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    while (start < text.size()) {
        // Only a mark at the very start of a line is removed; the rest of the line and its '\n'
        // are copied unchanged.
        if (text.compare(start, kKeptLineLength, kKeptLine) == 0)
            start += kKeptLineLength;
        std::size_t nl = text.find('\n', start);
        const std::size_t end = nl == std::string::npos ? text.size() : nl + 1;
        out.append(text, start, end - start);
        start = end;
    }
    return out;
}

// A missing file gives Missing with no message. Any other read failure, or a parse failure, prints
// to stderr, copies the message to *pError when given, and gives Unusable. The whole file is read
// and protected before parsing.
LoadResult Load(const CString& path, GKeyFile* kf, std::string* pError = nullptr)
{
    GError* error = nullptr;
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.GetString(), &contents, &length, &error)) {
        const bool missing = error->domain == G_FILE_ERROR && error->code == G_FILE_ERROR_NOENT;
        if (!missing) {
            std::fprintf(stderr, "profile %s: %s\n", path.GetString(), error->message);
            if (pError != nullptr)
                *pError = error->message;
        }
        g_error_free(error);
        return missing ? LoadResult::Missing : LoadResult::Unusable;
    }
    const std::string text = ProtectLines(std::string(contents, length));
    g_free(contents);
    // Without this flag GLib drops comments, and with them every marked line, so Save could not
    // write them back.
    const GKeyFileFlags flags = static_cast<GKeyFileFlags>(G_KEY_FILE_KEEP_COMMENTS);
    if (g_key_file_load_from_data(kf, text.data(), text.size(), flags, &error))
        return LoadResult::Loaded;
    std::fprintf(stderr, "profile %s: %s\n", path.GetString(), error->message);
    if (pError != nullptr)
        *pError = error->message;
    g_error_free(error);
    return LoadResult::Unusable;
}

// Creates the folder (mode 0700) when needed, then writes kf's text with the marks removed. It
// returns false, with a message on stderr, when the file cannot be written; a folder that could
// not be made shows up as that failure.
bool Save(const CString& path, GKeyFile* kf)
{
    gchar* dir = g_path_get_dirname(path.GetString());
    g_mkdir_with_parents(dir, 0700);
    g_free(dir);
    gsize length = 0;
    gchar* data = g_key_file_to_data(kf, &length, nullptr);
    const std::string text = RestoreLines(std::string(data, length));
    g_free(data);
    GError* error = nullptr;
    // A temporary file renamed over the profile.
    if (!g_file_set_contents(path.GetString(), text.data(), static_cast<gssize>(text.size()), &error)) {
        std::fprintf(stderr, "profile %s: %s\n", path.GetString(), error->message);
        g_error_free(error);
        return false;
    }
    return true;
}

} // namespace

// One parsed state of the file with the stat it was read under. kf always holds a key file, which
// is empty unless result is Loaded.
struct CProfile::Cache {
    bool bStatOk = false;
    struct stat st {};
    LoadResult result = LoadResult::Missing;
    std::string error;
    KeyFilePtr kf;

    // Equal only when device, inode, size, modification time and status-change time, each to the
    // nanosecond, all match. The status-change time also moves when a write sets the modification
    // time back.
    bool SameFile(const struct stat& other) const
    {
        return st.st_dev == other.st_dev && st.st_ino == other.st_ino && st.st_size == other.st_size
               && st.st_mtim.tv_sec == other.st_mtim.tv_sec && st.st_mtim.tv_nsec == other.st_mtim.tv_nsec
               && st.st_ctim.tv_sec == other.st_ctim.tv_sec && st.st_ctim.tv_nsec == other.st_ctim.tv_nsec;
    }
};

CProfile::CProfile(const CString& path) : m_strPath(path) {}

CProfile::~CProfile() = default;

// Reuses m_pCache only when both the present and the cached stat succeeded and SameFile holds;
// otherwise it builds a new Cache. When stat fails the file is not opened and the result is
// Missing, so a vanished file reads as empty and is checked again on every call. The old cache is
// replaced only once the new one is complete.
const CProfile::Cache& CProfile::Current() const
{
    struct stat st {};
    const bool bStatOk = ::stat(m_strPath.GetString(), &st) == 0;
    if (m_pCache && bStatOk && m_pCache->bStatOk && m_pCache->SameFile(st))
        return *m_pCache;
    auto cache = std::make_unique<Cache>();
    cache->bStatOk = bStatOk;
    cache->st = st;
    cache->kf.reset(g_key_file_new());
    // If stat succeeds but the read fails (for example, no permission), the result is Unusable
    // with the message kept in error.
    cache->result = bStatOk ? Load(m_strPath, cache->kf.get(), &cache->error) : LoadResult::Missing;
    m_pCache = std::move(cache);
    return *m_pCache;
}

CString CProfile::GetReadError() const
{
    const Cache& cache = Current();
    // Only Unusable has a message; Loaded and Missing give an empty string.
    return cache.result == LoadResult::Unusable ? CString(cache.error) : CString();
}

// "  -0x10" skips the blanks, takes '-', reads hex 16 and returns 0u - 16 = 0xFFFFFFF0. "0x" with
// no hex digit after it falls to the decimal loop, which reads the "0" and stops at 'x', giving 0.
// Null gives 0.
UINT CProfile::ParseInt(const char* pszText)
{
    if (pszText == nullptr)
        return 0;
    const char* p = pszText;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    UINT value = 0; // unsigned arithmetic: wraps modulo 2^32 by definition
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && g_ascii_isxdigit(p[2])) {
        for (p += 2; g_ascii_isxdigit(*p); ++p)
            value = value * 16u + static_cast<UINT>(g_ascii_xdigit_value(*p));
    } else {
        for (; *p >= '0' && *p <= '9'; ++p)
            value = value * 10u + static_cast<UINT>(*p - '0');
    }
    return negative ? 0u - value : value;
}

CString CProfile::GetConfigDir()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // An empty or relative value is ignored.
    if (xdg != nullptr && xdg[0] == '/')
        return CString(xdg);
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset; GLib's own lookup gives the home folder then.
    if (home == nullptr || home[0] == '\0')
        home = g_get_home_dir();
    return CString(home) + "/.config";
}

// The default comes back only when the file did not load or the key is absent. A present key is
// parsed by ParseInt from its raw text, so an empty value reads as 0. nDefault is cast to UINT, so
// -1 returns 0xFFFFFFFF.
UINT CProfile::GetInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault) const
{
    const Cache& cache = Current();
    if (cache.result != LoadResult::Loaded)
        return static_cast<UINT>(nDefault);
    GKeyFile* kf = cache.kf.get();
    GCharPtr value(g_key_file_get_value(kf, lpszSection, lpszEntry, nullptr));
    if (!value)
        return static_cast<UINT>(nDefault);
    return ParseInt(value.get());
}

BOOL CProfile::WriteInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue)
{
    char buffer[16];
    // Every int fits: "-2147483648" is 11 characters plus the NUL.
    std::snprintf(buffer, sizeof buffer, "%d", nValue);
    return WriteString(lpszSection, lpszEntry, buffer);
}

CString CProfile::GetString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault) const
{
    // Built first so that every return path has it.
    CString fallback(lpszDefault);
    const Cache& cache = Current();
    if (cache.result != LoadResult::Loaded)
        return fallback;
    GKeyFile* kf = cache.kf.get();
    // g_key_file_get_string undoes escapes such as "\n" and "\\"; it fails on a value with a bad
    // escape.
    GCharPtr value(g_key_file_get_string(kf, lpszSection, lpszEntry, nullptr));
    if (!value) {
        // Present but not valid key-file escapes: take the raw text.
        value.reset(g_key_file_get_value(kf, lpszSection, lpszEntry, nullptr));
        if (!value)
            return fallback;
    }
    return CString(value.get());
}

// An empty or null section is refused. The file is loaded afresh rather than taken from the cache,
// so changes made on disk since the last read are kept. A missing file starts as an empty key file
// and Save creates it; an unusable one is never overwritten.
BOOL CProfile::WriteString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue)
{
    if (lpszSection == nullptr || lpszSection[0] == '\0')
        return FALSE;
    KeyFilePtr kf(g_key_file_new());
    if (Load(m_strPath, kf.get()) == LoadResult::Unusable) {
        std::fprintf(stderr, "profile %s: not written, to keep its present content\n", m_strPath.GetString());
        return FALSE;
    }
    if (lpszEntry == nullptr)
        g_key_file_remove_group(kf.get(), lpszSection, nullptr);
    else if (lpszValue == nullptr)
        g_key_file_remove_key(kf.get(), lpszSection, lpszEntry, nullptr);
    else
        g_key_file_set_string(kf.get(), lpszSection, lpszEntry, lpszValue);
    const bool bSaved = Save(m_strPath, kf.get());
    // Read back from the file next time, whatever happened to it.
    m_pCache.reset();
    return bSaved ? TRUE : FALSE;
}
