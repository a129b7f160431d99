#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/http/EncodedAnswer.h"

namespace frogjump::server {

// A tree read's answer encoded once: 200, kept alive, its body gzipped when that was asked for
// and gains; with its entity tag and the rows reading it took, which every answer from it
// charges its client again.
struct KeptAnswer {
    EncodedAnswer encoded;
    std::string etag;
    std::size_t rows = 0;

    static std::shared_ptr<const KeptAnswer> Encode(std::string json, bool gzip, std::size_t rows);
};

// The encoded answers of tree reads, per request target and coding, each kept while the
// storage's generation of the data it was read from holds, and shared by every connection that
// asks for it. Callable from any thread.
class KeptAnswers {
  public:
    using Shared = std::shared_ptr<const KeptAnswer>;

    // The answer kept for `target` read at `generation`; null when none is.
    Shared Find(std::string_view target, bool gzip, std::uint64_t generation) const;
    // Keeps `answer`, read at `generation`, in place of an older one. Outside input names the
    // targets, so what is kept is bounded: past the bound everything is dropped and kept anew.
    void Keep(std::string_view target, bool gzip, std::uint64_t generation, Shared answer);

  private:
    struct Kept {
        std::uint64_t generation = 0;
        Shared answer;
    };
    struct Codings {
        Kept plain;
        Kept gzipped;
    };
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>()(text);
        }
    };

    mutable std::shared_mutex _mutex;
    std::unordered_map<std::string, Codings, TextHash, std::equal_to<>> _answers;
    std::size_t _bytes = 0;  // held by the answers kept, as they were when kept
};

// Whether an Accept-Encoding field lets the answer be gzipped.
bool AcceptsGzip(std::string_view acceptEncoding);
// Whether an If-None-Match field names `etag` (or any, with "*"); weak tags compare as strong.
bool NamesEntityTag(std::string_view ifNoneMatch, std::string_view etag);

}  // namespace frogjump::server
