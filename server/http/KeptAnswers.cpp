/*
 * Turns the JSON of a read into a finished HTTP answer and keeps such answers for later requests.
 * AcceptsGzip settles which of two codings applies, Find looks that coding up under the target and
 * the data's generation, and Encode builds an answer that Keep can store. Each target has one slot
 * per coding, and a newer generation takes over the slot. The map and its byte count share one
 * mutex, held shared to look up and exclusively to store.
 */
#include "server/http/KeptAnswers.h"

#include <fmt/format.h>
#include <zlib.h>

#include <charconv>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "server/http/FieldValues.h"

namespace frogjump::server {
namespace {

// Below this a body gains too little from gzip to be worth its header and the client's work.
constexpr std::size_t MIN_GZIP_BYTES = 1024;
// What the kept answers may hold in all; a whole collection read is bounded, a target is not.
constexpr std::size_t MAX_KEPT_BYTES = 64 * 1024 * 1024;
// gzip's wrapper around deflate, as zlib asks for it.
constexpr int GZIP_WINDOW_BITS = 15 + 16;
constexpr int GZIP_MEMORY_LEVEL = 8;

std::string Gzipped(std::string_view text) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, GZIP_WINDOW_BITS,
                     GZIP_MEMORY_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("gzip could not start");
    }
    // deflateBound needs the initialised stream. Its upper bound for the output lets the single
    // deflate call below finish without a loop.
    std::string packed(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    int result = deflate(&stream, Z_FINISH);
    // The bound is usually too large, so the string is cut to what was written. total_out is read
    // before deflateEnd, which runs ahead of the check so that a failure also frees zlib's state.
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw std::runtime_error("gzip failed");
    }
    return packed;
}

// Calls `each` with the trimmed elements of a comma-separated field until it returns true.
template <typename Each>
bool AnyElement(std::string_view field, Each each) {
    while (!field.empty()) {
        std::size_t comma = field.find(',');
        if (each(WithoutBlanks(field.substr(0, comma)))) {
            return true;
        }
        // The last element leaves an empty field, which ends the loop. "a,,b" yields an empty
        // element in the middle, while "a," yields only "a".
        field = comma == std::string_view::npos ? std::string_view() : field.substr(comma + 1);
    }
    return false;
}

bool IsCodingName(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal takes no end for `b`. The casts matter
    // because tolower is undefined for negative values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// A coding's weight ("q=0.5"), 1 when it names none.
double Weight(std::string_view parameters) {
    std::size_t q = parameters.find("q=");
    if (q == std::string_view::npos) {
        return 1;
    }
    double weight = 0;
    std::string_view number = parameters.substr(q + 2);
    // from_chars leaves `weight` at 0 when no number follows, so "q=x" counts as a refusal.
    std::from_chars(number.data(), number.data() + number.size(), weight);
    return weight;
}

}  // namespace

std::shared_ptr<const KeptAnswer> KeptAnswer::Encode(std::string json, bool gzip,
                                                     std::size_t rows) {
    auto kept = std::make_shared<KeptAnswer>();
    kept->rows = rows;
    // Hashed before the text is moved away and before any packing, so both codings of one text
    // share the hash.
    std::uint64_t hash = std::hash<std::string>()(json);
    std::vector<std::pair<std::string, std::string>> fields = {{"Vary", "Accept-Encoding"}};
    std::string body = std::move(json);
    if (gzip && body.size() >= MIN_GZIP_BYTES) {
        std::string packed = Gzipped(body);
        // Text that does not shrink goes out plain, even though gzip was asked for.
        if (packed.size() < body.size()) {
            body = std::move(packed);
            fields.emplace_back("Content-Encoding", "gzip");
        }
    }
    // Only Vary is in the list so far, so a second field means the body was packed. This has to be
    // read before ETag is added.
    bool packed = fields.size() > 1;
    // A hash of 0xabc gives "0000000000000abc", or "0000000000000abc-gzip" when packed; the quotes
    // are part of the tag.
    kept->etag = fmt::format("\"{:016x}{}\"", hash, packed ? "-gzip" : "");
    fields.emplace_back("ETag", kept->etag);
    kept->encoded = EncodeAnswer(200, "application/json", fields, std::move(body), true, false);
    return kept;
}

KeptAnswers::Shared KeptAnswers::Find(std::string_view target, bool gzip,
                                      std::uint64_t generation) const {
    std::shared_lock lock(_mutex);
    auto found = _answers.find(target);
    if (found == _answers.end()) {
        return nullptr;
    }
    const Kept& kept = gzip ? found->second.gzipped : found->second.plain;
    // An answer of another generation is passed over but stays until it is replaced or everything
    // is dropped. The shared pointer returned keeps its answer alive after that.
    return kept.answer && kept.generation == generation ? kept.answer : nullptr;
}

void KeptAnswers::Keep(std::string_view target, bool gzip, std::uint64_t generation,
                       Shared answer) {
    // `answer` must not be null. Its size is taken here, before it is moved into the map.
    std::size_t bytes = target.size() + answer->encoded.Size();
    std::unique_lock lock(_mutex);
    // With 60 MiB counted, an answer of 5 MiB would make 65, so the map is emptied and the count
    // restarts at 5.
    if (_bytes + bytes > MAX_KEPT_BYTES) {
        _answers.clear();
        _bytes = 0;
    }
    auto found = _answers.find(target);
    if (found == _answers.end()) {
        found = _answers.emplace(std::string(target), Codings{}).first;
    }
    Kept& kept = gzip ? found->second.gzipped : found->second.plain;
    if (kept.answer && kept.generation > generation) {
        return;  // a later read kept its answer first
    }
    if (kept.answer) {
        // The target's length was counted with each coding, so it is taken off here too. The min
        // keeps the unsigned count from wrapping below zero.
        _bytes -= std::min(_bytes, target.size() + kept.answer->encoded.Size());
    }
    kept = {generation, std::move(answer)};
    _bytes += bytes;
}

// gzip named outright decides; otherwise "*" does.
bool AcceptsGzip(std::string_view acceptEncoding) {
    // Empty means not named, which differs from a weight of 0.
    std::optional<double> gzip;
    std::optional<double> any;
    AnyElement(acceptEncoding, [&](std::string_view element) {
        std::size_t semicolon = element.find(';');
        std::string_view coding = WithoutBlanks(element.substr(0, semicolon));
        std::string_view parameters =
            semicolon == std::string_view::npos ? "" : element.substr(semicolon + 1);
        if (IsCodingName(coding, "gzip")) {
            gzip = Weight(parameters);
        } else if (coding == "*") {
            any = Weight(parameters);
        }
        // Going on to the end lets a gzip element count even when it comes after "*".
        return false;
    });
    // "gzip;q=0, *" gives 0 and 1, and gzip's 0 refuses. "*;q=0.5" alone accepts, and an empty
    // field refuses.
    return gzip.value_or(any.value_or(0)) > 0;
}

bool NamesEntityTag(std::string_view ifNoneMatch, std::string_view etag) {
    return AnyElement(ifNoneMatch, [etag](std::string_view element) {
        // Only the mark is cut off; the quotes stay, so `etag` has to be passed with its quotes.
        if (element.starts_with("W/")) {
            element.remove_prefix(2);
        }
        return element == "*" || element == etag;
    });
}

}  // namespace frogjump::server
