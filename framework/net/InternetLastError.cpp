#include "InternetLastError.h"

namespace {

// A fixed buffer: recording a failure must not itself be able to fail, even
// when the failure being recorded is an exhausted heap.
constexpr std::size_t kMaxText = 256;
thread_local char g_text[kMaxText] = {};

} // namespace

void InternetLastError::Set(const char* text) noexcept
{
    std::size_t i = 0;
    if (text != nullptr) {
        for (; i + 1 < kMaxText && text[i] != '\0'; ++i)
            g_text[i] = text[i];
    }
    g_text[i] = '\0';
}

void InternetLastError::Set(const std::string& text) noexcept
{
    Set(text.c_str());
}

void InternetLastError::Clear() noexcept
{
    g_text[0] = '\0';
}

const char* InternetLastError::Text() noexcept
{
    return g_text;
}
