/*
 * Bytes builds the page image in memory, and Write puts it in a file, replacing any earlier
 * content.
 */
#include "PageFile.h"

#include <fstream>

std::string PageFile::Bytes(const std::vector<std::string>& tickers)
{
    std::string bytes;
    // Low byte first: 300 symbols give 0x2C then 0x01.
    bytes += static_cast<char>(tickers.size() & 0xFF);
    bytes += static_cast<char>((tickers.size() >> 8) & 0xFF);
    for (const std::string& t : tickers) {
        bytes += static_cast<char>(t.size());
        bytes += t;
    }
    return bytes;
}

bool PageFile::Write(const std::string& path, const std::vector<std::string>& tickers)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    const std::string bytes = Bytes(tickers);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing reports a failed write, not just a failed open.
    return static_cast<bool>(file.flush());
}
