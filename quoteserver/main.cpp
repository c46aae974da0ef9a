// tarvex-quoteserver: a quote server for trying out and testing the program
// without the network. See --help.

#include "QuoteServer.h"
#include "QuoteServerOptions.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    QuoteServerOptions options;
    std::string error;
    switch (options.Parse(argc, argv, error)) {
    case QuoteServerOptions::Outcome::Help: std::fputs(QuoteServerOptions::kUsage, stdout); return 0;
    case QuoteServerOptions::Outcome::Bad:
        std::fprintf(stderr, "tarvex-quoteserver: %s\n", error.c_str());
        std::fputs(QuoteServerOptions::kUsage, stderr);
        return 2;
    case QuoteServerOptions::Outcome::Run: break;
    }
    return QuoteServer(options).Run();
}
