#pragma once
// One line per answered request: "ADDRESS METHOD TARGET STATUS". Requests
// are answered on several threads; each line is written whole.

#include <cstdio>
#include <mutex>
#include <string>

class QuoteRequestLog {
public:
    explicit QuoteRequestLog(std::FILE* out);

    void Write(const std::string& remoteAddress, const std::string& method, const std::string& target, int status);

    // The text with control bytes as \xNN and cut after 200 bytes, so that a
    // request cannot forge log lines or flood the log.
    static std::string Printable(const std::string& text);

private:
    std::FILE* m_out;
    std::mutex m_mutex;
};
