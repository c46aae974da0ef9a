/*
 * Turns quotes into the HTML page the program reads and builds the error pages. Prices arrive as
 * signed counts of eighths of a dollar and become decimal or fraction text through UnsignedPrice.
 * Render writes a heading row and then one row per Quote, passing each value through a formatter
 * and then into Cell, which escapes it, while the symbol goes through SymbolCell. None of these
 * functions keeps state between calls.
 */
#include "QuotePage.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Expects a non-negative count, since both callers strip the sign first. 98 gives whole 12 and
// rest 2, so "12.25" or "12 1/4"; 3 gives whole 0 and rest 3, so "0.375" or "3/8" with no leading
// zero.
std::string UnsignedPrice(std::int64_t eighths, bool fraction)
{
    const std::int64_t whole = eighths / 8;
    const int rest = static_cast<int>(eighths % 8);
    if (!fraction) {
        // Two decimals where they suffice (12.25), three for odd eighths.
        static const char* const decimals[] = { "00", "125", "25", "375", "50", "625", "75", "875" };
        return std::to_string(whole) + "." + decimals[rest];
    }
    // A whole number of dollars shows no fraction at all, so 96 gives "12".
    if (rest == 0)
        return std::to_string(whole);
    static const char* const fractions[] = { "", "1/8", "1/4", "3/8", "1/2", "5/8", "3/4", "7/8" };
    return whole == 0 ? std::string(fractions[rest]) : std::to_string(whole) + " " + fractions[rest];
}

std::string Cell(const char* tag, const std::string& text)
{
    return std::string("<") + tag + ">" + QuotePage::Escape(text) + "</" + tag + ">";
}

// The symbol cell must read back as the symbol itself: clients match lines
// to their symbols by this text and do not decode character references, so
// only the bytes that would break the markup are escaped.
std::string SymbolCell(const std::string& symbol)
{
    std::string out = "<td>";
    for (char c : symbol) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out + "</td>";
}

std::string WithSeparators(std::uint64_t n)
{
    std::string digits = std::to_string(n);
    // Inserting from the right keeps the positions still to visit valid: 1234567 gets a comma at 4
    // and then at 1, giving "1,234,567", while three digits or fewer get none.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), ",");
    return digits;
}

} // namespace

std::string QuotePage::Escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string QuotePage::FormatPrice(std::int64_t eighths, bool fraction)
{
    return eighths < 0 ? "-" + UnsignedPrice(-eighths, fraction) : UnsignedPrice(eighths, fraction);
}

std::string QuotePage::FormatChange(std::int64_t eighths, bool fraction)
{
    if (eighths == 0)
        return fraction ? "0" : "0.00";
    return (eighths > 0 ? "+" : "-") + UnsignedPrice(std::llabs(eighths), fraction);
}

std::string QuotePage::FormatPercent(std::int64_t change, std::int64_t base)
{
    // A missing or non-positive previous close would divide by zero or flip the sign, so it shows
    // as no change.
    if (base <= 0 || change == 0)
        return "0.00%";
    // Hundredths of a percent, rounded half away from zero.
    const std::int64_t scaled = (std::llabs(change) * 10000 * 2 + base) / (2 * base);
    char text[48];
    std::snprintf(text, sizeof text, "%c%lld.%02lld%%", change > 0 ? '+' : '-', static_cast<long long>(scaled / 100),
                  static_cast<long long>(scaled % 100));
    return text;
}

std::string QuotePage::FormatTime(int minuteOfDay)
{
    char text[16];
    // Hours wrap past a day: 570 gives "9:30" and 1500 gives "1:00".
    std::snprintf(text, sizeof text, "%d:%02d", (minuteOfDay / 60) % 24, minuteOfDay % 60);
    return text;
}

std::string QuotePage::Render(const std::vector<Quote>& quotes, bool fraction, const std::string& source)
{
    std::string page;
    page.reserve(512 + quotes.size() * 256);
    page += "<html>\n<head><title>Stock Quotes</title></head>\n<body>\n<h2>Stock Quotes</h2>\n";
    page += "<p>" + std::to_string(quotes.size()) + (quotes.size() == 1 ? " symbol" : " symbols")
            + (fraction ? ", prices in eighths." : ", prices in dollars.") + "</p>\n";
    page += "<table border=1 cellpadding=2>\n<tr>";
    // These nine headings match the nine cells written for each row below, so a column added to
    // one list must be added to the other.
    for (const char* heading : { "Symbol", "Last", "Change", "% Chg", "Open", "High", "Low", "Volume", "Time" })
        page += Cell("th", heading);
    page += "</tr>\n";
    for (const Quote& q : quotes) {
        page += "<tr>";
        page += SymbolCell(q.symbol);
        page += Cell("td", FormatPrice(q.last, fraction));
        page += Cell("td", FormatChange(q.Change(), fraction));
        page += Cell("td", FormatPercent(q.Change(), q.previousClose));
        page += Cell("td", FormatPrice(q.open, fraction));
        page += Cell("td", FormatPrice(q.high, fraction));
        page += Cell("td", FormatPrice(q.low, fraction));
        page += Cell("td", WithSeparators(q.volume));
        page += Cell("td", FormatTime(q.minuteOfDay));
        page += "</tr>\n";
    }
    page += "</table>\n<p>Quotes delayed; simulated market</p>\n";
    // An empty source is shown as "simulated", so the source cell is never blank.
    page += "<table><tr><td>Source</td><td>" + Escape(source.empty() ? std::string("simulated") : source)
            + "</td></tr></table>\n</body>\n</html>\n";
    return page;
}

std::string QuotePage::ErrorPage(int status, const std::string& reason, const std::string& detail)
{
    // The status is a number and needs no escaping; reason and detail are escaped so that their
    // text cannot add markup.
    const std::string title = std::to_string(status) + " " + Escape(reason);
    return "<html>\n<head><title>" + title + "</title></head>\n<body>\n<h2>" + title + "</h2>\n<p>" + Escape(detail)
           + "</p>\n</body>\n</html>\n";
}
