// The watch-stream parser: the stream fed in pieces splits into the same events as fed whole.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/hosted/http/EventStreamParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte sets the piece length, from 1 to 16: 0 gives 1, 47 gives 47 % 16 + 1 = 16. It
    // is never 0, so the feeding loop always advances.
    std::size_t piece = data[0] % 16 + 1;
    std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
    frogjump::platform::EventStreamParser whole;
    auto expected = whole.Feed(stream);
    frogjump::platform::EventStreamParser pieces;
    std::vector<frogjump::platform::EventStreamParser::Event> got;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        // substr shortens the last piece at the end of the stream, so the length need not divide
        // evenly.
        for (auto& event : pieces.Feed(stream.substr(at, piece))) {
            got.push_back(std::move(event));
        }
    }
    auto same = [](const auto& a, const auto& b) { return a.name == b.name && a.data == b.data; };
    // The four-iterator form also fails on differing counts, so a lost or extra event aborts too.
    if (!std::equal(expected.begin(), expected.end(), got.begin(), got.end(), same)) {
        std::abort();
    }
    return 0;
}
