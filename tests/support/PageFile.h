#pragma once
// A quote page file written byte for byte in the page format (a 16-bit
// little-endian count, then each symbol with a length byte), independent of
// the program's own writer so that tests can hand it files it did not make.

#include <string>
#include <vector>

class PageFile {
public:
    static std::string Bytes(const std::vector<std::string>& tickers);
    // False when the file could not be written.
    static bool Write(const std::string& path, const std::vector<std::string>& tickers);
};
