// Parsing: CTarvexDoc::ParsePage on generated replies, next to the
// front-cutting reading of the same scan and to libxml2's HTML parser
// collecting the cells of the first table, all in one run.

#include "CRowList.h"
#include "CStringList.h"
#include "CTarvexDoc.h"
#include "FrontCutScan.h"
#include "LibXmlTableReader.h"
#include "ReplyGenerator.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A benchmark name with the generator that builds a reply of the byte size it is given;
// CheckAgreement exits if the size does not come out exact.
struct Shape {
    const char* pszName;
    std::string (*pfnMake)(std::size_t);
};

// Each shape is checked in CheckAgreement and registered at every size; Register compares pfnMake
// to single out TinyCells.
const Shape kShapes[] = {
    { "realistic", &ReplyGenerator::Realistic },
    { "tiny_cells", &ReplyGenerator::TinyCells },
    { "long_preamble", &ReplyGenerator::LongPreamble },
};

// The size of the agreement check and the only size at which every reader is registered for every
// shape; it is also the last of kSizes.
constexpr std::size_t kFullSize = 64000;
const std::size_t kSizes[] = { 8000, 16000, 32000, 64000 };

// Sums the cells of all rows; the libxml2 readers are compared to the quote parser only by this
// count.
std::size_t CellCount(const TableRows& rows)
{
    std::size_t n = 0;
    for (const auto& row : rows)
        n += row.size();
    return n;
}

// libxml2's cells as the quote table parser would give them: upper case,
// leading white space dropped, empty cells dropped.
TableRows Normalised(const TableRows& rows)
{
    // Upper case comes before TrimLeft, and a cell of only white space ends up empty and is
    // dropped; a row is kept even when all its cells are dropped, so the row count never changes.
    TableRows out;
    for (const auto& row : rows) {
        std::vector<std::string> cells;
        for (const std::string& cell : row) {
            CString text(cell);
            text.MakeUpper();
            text.TrimLeft();
            if (!text.IsEmpty())
                cells.push_back(text.str());
        }
        out.push_back(std::move(cells));
    }
    return out;
}

// All four readers must agree on every reply before anything is timed,
// or the comparison means nothing.
void CheckAgreement()
{
    // Exits with status 1 on a reply of the wrong size or on disagreement. The front-cutting
    // reading must match cell for cell; the two libxml2 readers need only the same cell count, so
    // their printed "different" is for information.
    for (const Shape& shape : kShapes) {
        const std::string reply = shape.pfnMake(kFullSize);
        if (reply.size() != kFullSize) {
            std::fprintf(stderr, "%s: reply is %zu bytes\n", shape.pszName, reply.size());
            std::exit(1);
        }
        CTarvexDoc doc;
        doc.m_strPage = CString(reply);
        doc.ParsePage();
        // Both row lists go through the same TableOf, so the comparison is of the converted
        // tables.
        const TableRows tarvex = FrontCutScan::TableOf(doc.m_rowList);

        CString page(reply);
        CRowList refList;
        FrontCutScan::ParsePage(page, refList);
        const TableRows reference = FrontCutScan::TableOf(refList);

        const TableRows tree = Normalised(LibXmlTableReader::ReadTree(reply));
        const TableRows sax = Normalised(LibXmlTableReader::ReadSax(reply));
        std::fprintf(stderr, "%-14s %6zu bytes: %4zu rows, %5zu cells (front-cut %s, libxml2 tree %s, sax %s)\n",
                     shape.pszName, reply.size(), tarvex.size(), CellCount(tarvex),
                     reference == tarvex ? "same" : "DIFFERENT", tree == tarvex ? "same" : "different",
                     sax == tarvex ? "same" : "different");
        if (reference != tarvex || CellCount(tree) != CellCount(tarvex) || CellCount(sax) != CellCount(tarvex)) {
            std::fprintf(stderr, "%s: the readers disagree\n", shape.pszName);
            std::exit(1);
        }
    }
}

// One doc serves all iterations, so each ParsePage runs on a doc that still holds the last parse's
// rows. The row count goes to DoNotOptimize so the parse is not dropped. Bytes processed are
// iterations times the reply, e.g. 1000 iterations of 64000 bytes give 64,000,000.
void BM_ParsePage(benchmark::State& state, const std::string& reply)
{
    CTarvexDoc doc;
    for (auto _ : state) {
        // The refresh hands the parser a fresh copy of the read bytes too.
        doc.m_strPage = CString(reply);
        doc.ParsePage();
        benchmark::DoNotOptimize(doc.m_rowList.GetCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}

void BM_FrontCut(benchmark::State& state, const std::string& reply)
{
    CRowList rowList;
    for (auto _ : state) {
        // Built inside the loop so the copy is timed, as in BM_ParsePage.
        CString page(reply);
        FrontCutScan::ParsePage(page, rowList);
        benchmark::DoNotOptimize(rowList.GetCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}

// The libxml2 readers take the std::string as it is, so no copy is timed on this side.
void BM_LibXmlTree(benchmark::State& state, const std::string& reply)
{
    for (auto _ : state) {
        TableRows rows = LibXmlTableReader::ReadTree(reply);
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}

void BM_LibXmlSax(benchmark::State& state, const std::string& reply)
{
    for (auto _ : state) {
        TableRows rows = LibXmlTableReader::ReadSax(reply);
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}

// Builds each reply once, outside any timing. With 3 shapes and 4 sizes this gives 12 ParsePage
// cases, 6 FrontCut cases (all 4 sizes of tiny_cells and the full size of the other two) and 3 of
// each libxml2 reader.
void Register()
{
    for (const Shape& shape : kShapes) {
        const std::string name = shape.pszName;
        for (std::size_t nSize : kSizes) {
            const std::string reply = shape.pfnMake(nSize);
            // e.g. "/tiny_cells/8000".
            const std::string suffix = "/" + name + "/" + std::to_string(nSize);
            benchmark::RegisterBenchmark(("ParsePage" + suffix).c_str(), BM_ParsePage, reply)
                ->Unit(benchmark::kMicrosecond);
            // The reference only where its growth is worth seeing: its cost
            // is the tags times the rest of the text.
            if (nSize == kFullSize || shape.pfnMake == &ReplyGenerator::TinyCells)
                benchmark::RegisterBenchmark(("FrontCut" + suffix).c_str(), BM_FrontCut, reply)
                    ->Unit(benchmark::kMicrosecond);
            if (nSize == kFullSize) {
                benchmark::RegisterBenchmark(("LibXml2Tree" + suffix).c_str(), BM_LibXmlTree, reply)
                    ->Unit(benchmark::kMicrosecond);
                benchmark::RegisterBenchmark(("LibXml2Sax" + suffix).c_str(), BM_LibXmlSax, reply)
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
}

} // namespace

// libxml2 is initialised before CheckAgreement uses it. The check runs before anything is
// registered, so a disagreement ends the run before any timing. benchmark::Initialize comes after
// Register so that its flags, such as a filter, apply to the registered cases.
int main(int argc, char** argv)
{
    xmlInitParser();
    CheckAgreement();
    Register();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    xmlCleanupParser();
    return 0;
}
