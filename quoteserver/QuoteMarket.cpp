/*
 * Serves simulated quotes. Symbols listed in the fixed table come back exactly as loaded. Every
 * other symbol gets a walk that starts from a hash of its bytes and the seed, and moves one step
 * per distinct symbol in a Quotes call. LoadFixedQuotes parses the CSV into a local table with
 * ParsePrice, and swaps it in under the mutex only if every line parses, so a bad file leaves the
 * previous table in force. Prices are integer eighths of a dollar throughout.
 */
#include "QuoteMarket.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

namespace {

// Minutes since midnight: 570 is 9:30 and 960 is 16:00. Walks start at the open, and their clock
// stops at the close.
constexpr int kMarketOpen = 9 * 60 + 30;
constexpr int kMarketClose = 16 * 60;

// splitmix64: small, and the same numbers on every platform and library,
// which std::uniform_int_distribution does not promise.
std::uint64_t Next(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Gives a value in 0..n-1, so n must not be zero.
std::int64_t Below(std::uint64_t& state, std::uint64_t n)
{
    return static_cast<std::int64_t>(Next(state) % n);
}

// Trims only spaces and tabs, at both ends; an all-blank input gives "".
std::string Trimmed(const std::string& text)
{
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return std::string();
    const std::size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// The 12-digit cap keeps atoll and the later multiply by 8 well inside int64.
bool AllDigits(const std::string& text)
{
    return !text.empty() && text.size() <= 12
           && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

QuoteMarket::QuoteMarket(std::uint64_t seed) : m_seed(seed) {}

// The sign is read once, and blanks after it are allowed, as in "- 1/2". eighths is written only
// on success.
bool QuoteMarket::ParsePrice(const std::string& input, std::int64_t& eighths)
{
    std::string text = Trimmed(input);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text = Trimmed(text.substr(1));
    }
    std::int64_t value = 0;
    const std::size_t slash = text.find('/');
    if (slash != std::string::npos) {
        // [whole ]numerator/denominator
        const std::size_t space = text.find(' ');
        std::string whole = "0";
        std::string fractionPart = text;
        // Only a space before the slash splits off a whole part: "12 1/4" gives whole "12" and
        // fraction "1/4".
        if (space != std::string::npos && space < slash) {
            whole = text.substr(0, space);
            fractionPart = Trimmed(text.substr(space + 1));
        }
        const std::size_t s = fractionPart.find('/');
        const std::string num = fractionPart.substr(0, s);
        const std::string den = fractionPart.substr(s + 1);
        if (!AllDigits(whole) || !AllDigits(num) || !AllDigits(den))
            return false;
        const std::int64_t d = std::atoll(den.c_str());
        // The denominator must divide 8 (1, 2, 4 or 8). "12 1/4" gives 12*8 + 1*(8/4) = 98. The
        // numerator is not bounded, so "9/8" gives 9.
        if (d == 0 || 8 % d != 0)
            return false;
        value = std::atoll(whole.c_str()) * 8 + std::atoll(num.c_str()) * (8 / d);
    } else {
        const std::size_t dot = text.find('.');
        const std::string whole = text.substr(0, dot);
        std::string decimals = dot == std::string::npos ? std::string() : text.substr(dot + 1);
        // Both sides of a dot need digits, so "12." and ".5" are rejected.
        if (!AllDigits(whole) || (dot != std::string::npos && !AllDigits(decimals)))
            return false;
        // Round the decimals to the nearest eighth.
        decimals.resize(6, '0');
        const std::int64_t millionths = std::atoll(decimals.c_str());
        value = std::atoll(whole.c_str()) * 8 + (millionths * 8 + 500000) / 1000000;
    }
    eighths = negative ? -value : value;
    return true;
}

bool QuoteMarket::LoadFixedQuotes(std::istream& in, std::string& error)
{
    std::unordered_map<std::string, Quote> fixed;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string content = Trimmed(line);
        if (content.empty() || content[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (;;) {
            // Splits the untrimmed line and trims each field. Fields past the eighth are kept but
            // never read.
            const std::size_t comma = line.find(',', start);
            fields.push_back(
                Trimmed(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        const std::string where = "line " + std::to_string(number) + ": ";
        // Missing trailing fields become empty, so they take their defaults below.
        fields.resize(std::max<std::size_t>(fields.size(), 8));
        Quote q;
        q.symbol = fields[0];
        if (q.symbol.empty()) {
            error = where + "no symbol";
            return false;
        }
        if (!ParsePrice(fields[1], q.last) || q.last <= 0) {
            error = where + "last price missing or not a positive price";
            return false;
        }
        std::int64_t change = 0;
        if (!fields[2].empty() && !ParsePrice(fields[2], change)) {
            error = where + "change is not a price";
            return false;
        }
        // last 98 with change -4 (-1/2) gives a previous close of 102.
        q.previousClose = q.last - change;
        q.open = q.high = q.low = q.last;
        std::int64_t* const prices[] = { &q.open, &q.high, &q.low };
        for (int i = 0; i < 3; ++i) {
            // Each field is parsed straight into its quote member. High and low are not checked
            // against each other or against last.
            if (!fields[3 + i].empty() && (!ParsePrice(fields[3 + i], *prices[i]) || *prices[i] <= 0)) {
                error = where + "open, high or low is not a positive price";
                return false;
            }
        }
        if (!fields[6].empty()) {
            if (!AllDigits(fields[6])) {
                error = where + "volume is not a whole number";
                return false;
            }
            q.volume = std::strtoull(fields[6].c_str(), nullptr, 10);
        }
        q.minuteOfDay = kMarketClose;
        if (!fields[7].empty()) {
            const std::size_t colon = fields[7].find(':');
            const std::string h = fields[7].substr(0, colon);
            const std::string m = colon == std::string::npos ? std::string() : fields[7].substr(colon + 1);
            if (!AllDigits(h) || !AllDigits(m) || m.size() != 2 || std::atoi(h.c_str()) > 23
                || std::atoi(m.c_str()) > 59) {
                error = where + "time is not H:MM";
                return false;
            }
            q.minuteOfDay = std::atoi(h.c_str()) * 60 + std::atoi(m.c_str());
        }
        // A later line for the same symbol replaces an earlier one.
        fixed[q.symbol] = q;
    }
    // End of file sets failbit and ends the loop normally; only badbit counts as an error.
    if (in.bad()) {
        error = "read error";
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fixed = std::move(fixed);
    return true;
}

QuoteMarket::Walk QuoteMarket::StartWalk(const std::string& symbol) const
{
    // FNV-1a over the symbol's bytes, mixed with the market's seed.
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (char c : symbol) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3ull;
    }
    Walk walk;
    std::uint64_t mix = m_seed;
    // The seed is mixed through a copy, so m_seed stays unchanged. One draw is then discarded to
    // spread the XORed hash.
    walk.state = Next(mix) ^ hash;
    Next(walk.state);
    Quote& q = walk.quote;
    q.symbol = symbol;
    q.previousClose = 8 + Below(walk.state, 1192); // $1 to $150
    // Opens within ±4 eighths of the previous close, and never below one eighth.
    q.open = std::max<std::int64_t>(1, q.previousClose + Below(walk.state, 9) - 4);
    q.last = q.high = q.low = q.open;
    // Gives 10,000 to 509,900 shares, in lots of 100.
    q.volume = static_cast<std::uint64_t>(Below(walk.state, 5000) + 100) * 100;
    q.minuteOfDay = kMarketOpen;
    return walk;
}

void QuoteMarket::Step(Walk& walk)
{
    Quote& q = walk.quote;
    // Moves are in proportion to the price (up to half a percent a step,
    // rounded to eighths at random), so a cheap stock does not lose most
    // of its value in an afternoon and a dear one still moves.
    const std::int64_t scaled = (Below(walk.state, 9) - 4) * q.last;
    // The factor runs from -4 to 4. At last 800 with factor 3: 2400/800 = 3 eighths, remainder 0.
    // At last 100 with factor 3: delta 0, remainder 300, so one more eighth with chance 300/800.
    // Division truncates toward zero, so the remainder keeps the move's sign.
    std::int64_t delta = scaled / 800;
    const std::int64_t rest = scaled % 800;
    if (Below(walk.state, 800) < (rest < 0 ? -rest : rest))
        delta += rest < 0 ? -1 : 1;
    q.last = std::max<std::int64_t>(1, q.last + delta);
    q.high = std::max(q.high, q.last);
    q.low = std::min(q.low, q.last);
    q.volume += static_cast<std::uint64_t>(Below(walk.state, 200) + 1) * 100;
    // Each step adds one minute, up to 960.
    q.minuteOfDay = std::min(q.minuteOfDay + 1, kMarketClose);
}

std::vector<Quote> QuoteMarket::Quotes(const std::vector<std::string>& symbols)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Quote> result;
    result.reserve(symbols.size());
    std::unordered_set<std::string> moved;
    for (const std::string& symbol : symbols) {
        // Fixed quotes are returned as loaded and never stepped.
        const auto fixed = m_fixed.find(symbol);
        if (fixed != m_fixed.end()) {
            result.push_back(fixed->second);
            continue;
        }
        auto it = m_walks.find(symbol);
        if (it == m_walks.end()) {
            // Drops every walk at once. Symbols asked for again restart from StartWalk, so their
            // prices jump back to the seeded start.
            if (m_walks.size() >= kMaxTracked)
                m_walks.clear();
            it = m_walks.emplace(symbol, StartWalk(symbol)).first;
        }
        // A repeated symbol steps only on its first listing; later copies get the same quote.
        if (moved.insert(symbol).second)
            Step(it->second);
        result.push_back(it->second.quote);
    }
    return result;
}
