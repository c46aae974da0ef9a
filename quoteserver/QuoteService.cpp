/*
 * Answers one request target with a status and an HTML body. The path before '?' must equal kPath,
 * the query goes to QuoteRequest::Parse, and the market's quotes for the parsed symbols become the
 * page.
 */
#include "QuoteService.h"

#include "QuoteMarket.h"
#include "QuotePage.h"
#include "QuoteRequest.h"

QuoteService::QuoteService(QuoteMarket& market) : m_market(market) {}

QuoteReply QuoteService::Get(const std::string& target)
{
    const std::size_t mark = target.find('?');
    const std::string path = target.substr(0, mark);
    // The comparison is byte for byte with no decoding, so a different case or an escaped
    // character gives 404.
    if (path != kPath) {
        return { 404, QuotePage::ErrorPage(404, "Not Found", std::string("The only script here is ") + kPath + ".") };
    }
    QuoteRequest request;
    std::string error;
    const std::string query = mark == std::string::npos ? std::string() : target.substr(mark + 1);
    if (!QuoteRequest::Parse(query, request, error))
        return { 400, QuotePage::ErrorPage(400, "Bad Request", error) };
    return { 200, QuotePage::Render(m_market.Quotes(request.Symbols()), request.Fraction(), request.Source()) };
}

QuoteReply QuoteService::Refusal(int status)
{
    // Statuses outside this list still get a page, with the reason "Error".
    const char* reason = status == 400   ? "Bad Request"
                         : status == 404 ? "Not Found"
                         : status == 405 ? "Method Not Allowed"
                         : status == 413 ? "Payload Too Large"
                         : status == 414 ? "URI Too Long"
                         : status == 431 ? "Request Header Fields Too Large"
                                         : "Error";
    return { status, QuotePage::ErrorPage(status, reason, "The request was not understood.") };
}
