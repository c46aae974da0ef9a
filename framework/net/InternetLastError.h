/*
 * Per-thread error text: Set keeps at most 255 bytes, Clear empties it, Text returns it.
 */
#pragma once
// The per-thread text behind InternetGetLastErrorText.

#include <string>

class InternetLastError {
public:
    static void Set(const char* text) noexcept;
    static void Set(const std::string& text) noexcept;
    static void Clear() noexcept;
    static const char* Text() noexcept;
};
