/*
 * Maps a request path below the prefix to a file under the root and prepares the answer with the
 * file left open for sending. Serves has to have accepted the request before Answer is called, as
 * Answer cuts the prefix off without checking it. The name is checked as text first, then on disk,
 * then by its real path; after that the gzip copy is chosen, the tag built and compared, and the
 * file opened. Nothing is cached between requests, and the object does not change after
 * construction.
 */
#include "server/http/StaticFiles.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace frogjump::server {
namespace {

namespace http = boost::beast::http;
namespace fs = std::filesystem;
using Response = http::response<http::string_body>;

const char* TypeOf(const fs::path& file) {
    std::string extension = file.extension().string();
    if (extension == ".html")
        return "text/html; charset=utf-8";
    if (extension == ".js")
        return "text/javascript; charset=utf-8";
    if (extension == ".wasm")
        return "application/wasm";
    if (extension == ".css")
        return "text/css; charset=utf-8";
    if (extension == ".json")
        return "application/json";
    if (extension == ".png")
        return "image/png";
    if (extension == ".svg")
        return "image/svg+xml";
    if (extension == ".ico")
        return "image/x-icon";
    return "application/octet-stream";
}

// Plain names only: no root, no empty or parent steps, no hidden files, no escapes, so that a
// request can only name a file inside the folder.
bool IsPlainRelativePath(std::string_view path) {
    // The count of 3 is needed because the set contains a NUL, which would otherwise end it.
    // Escapes are refused rather than decoded.
    if (path.find_first_of("%\\\0", 0, 3) != std::string_view::npos) {
        return false;
    }
    // Running up to and including the size makes "a/" end in an empty name, which is refused, as
    // is an empty path.
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = std::min(path.find('/', start), path.size());
        std::string_view name = path.substr(start, end - start);
        if (name.empty() || name.starts_with('.')) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool AcceptsGzip(const HttpRequest& request) {
    return Std(request[http::field::accept_encoding]).find("gzip") != std::string_view::npos;
}

// A compressed copy counts only when it is at least as new as the file it copies.
bool IsFreshCopy(const fs::path& copy, const fs::path& file) {
    std::error_code error;
    // With the error_code overloads a missing copy does not throw: is_regular_file is false and
    // the times are not read.
    return fs::is_regular_file(copy, error) &&
           fs::last_write_time(copy, error) >= fs::last_write_time(file, error) && !error;
}

Response Plain(const HttpRequest& request, http::status status, std::string text) {
    Response response{status, request.version()};
    response.set(http::field::content_type, "text/plain; charset=utf-8");
    response.body() = std::move(text);
    return response;
}

}  // namespace

StaticFiles::StaticFiles(const fs::path& root, std::string version)
    : _root(fs::absolute(root)), _version(std::move(version)) {
    if (!fs::is_regular_file(_root / "index.html")) {
        throw std::runtime_error(fmt::format(
            "--web-root {}: there is no index.html (build the preset web first)", _root.string()));
    }
    // canonical throws for a path that does not exist, so it comes after the check above.
    _realRoot = fs::canonical(_root);
}

// A link inside the folder may lead anywhere: only a file whose real path is in the folder is
// served.
bool StaticFiles::IsInside(const fs::path& file) const {
    std::error_code error;
    fs::path real = fs::canonical(file, error);
    if (error) {
        return false;
    }
    // With a real root of /srv/web, /srv/web/a.js becomes "a.js" and is inside, while
    // /srv/web2/a.js becomes "../web2/a.js" and is not. A plain comparison of prefixes would
    // confuse the two.
    fs::path relative = real.lexically_relative(_realRoot);
    return !relative.empty() && *relative.begin() != "..";
}

bool StaticFiles::Serves(const HttpRequest& request) const {
    std::string_view target = Std(request.target());
    std::string_view path = target.substr(0, target.find('?'));
    bool read = request.method() == http::verb::get || request.method() == http::verb::head;
    // The prefix ends in a slash, so "/play" needs its own test and "/playful" does not match.
    return read && (path == "/play" || path.starts_with(PREFIX));
}

StaticFiles::Answered StaticFiles::Answer(const HttpRequest& request) const {
    std::string_view target = Std(request.target());
    std::string_view path = target.substr(0, target.find('?'));
    if (path == "/play") {
        Response moved{http::status::moved_permanently, request.version()};
        moved.set(http::field::location, std::string(PREFIX));
        return {std::move(moved), {}};
    }
    std::string name(path.substr(PREFIX.size()));
    // "/play/" leaves an empty name and becomes index.html; "/play/docs/" becomes docs/index.html.
    if (name.empty() || name.ends_with('/')) {
        name += "index.html";
    }
    fs::path file = _root / name;
    std::error_code error;
    // The order matters: a name with a leading slash would replace the root in the join above, so
    // the text check refuses it before the disk is touched.
    if (!IsPlainRelativePath(name) || !fs::is_regular_file(file, error) || !IsInside(file)) {
        return {Plain(request, http::status::not_found, "not found\n"), {}};
    }
    // The build leaves a gzip copy beside its large files; browsers that take gzip get that.
    fs::path sent = file;
    bool gzipped = AcceptsGzip(request) && IsFreshCopy(fs::path(file.string() + ".gz"), file);
    // The copy may itself be a link, so it has to pass the same test as the file; otherwise the
    // plain file is sent.
    if (gzipped && IsInside(fs::path(file.string() + ".gz"))) {
        sent += ".gz";
    } else {
        gzipped = false;
    }
    auto size = fs::file_size(sent, error);
    auto time = fs::last_write_time(sent, error).time_since_epoch().count();
    // Version 1.2, 4096 bytes and a time of 255 ticks give "1.2-1000-ff", with -gzip before the
    // closing quote for the copy. Size and time are those of the file sent.
    std::string tag =
        fmt::format("\"{}-{:x}-{:x}{}\"", _version, size, time, gzipped ? "-gzip" : "");
    Response response{http::status::ok, request.version()};
    response.set(http::field::etag, tag);
    response.set(http::field::vary, "Accept-Encoding");
    // Always asked again, answered by the tag: a new build is never mixed with an old one.
    response.set(http::field::cache_control, "no-cache");
    // Compared before the file is opened, so a match costs no read. The headers set above go out
    // with the 304 too.
    if (Std(request[http::field::if_none_match]) == tag) {
        response.result(http::status::not_modified);
        return {std::move(response), {}};
    }
    http::file_body::value_type body;
    boost::beast::error_code openError;
    body.open(sent.c_str(), boost::beast::file_mode::scan, openError);
    // The file can vanish or be unreadable even after the checks above.
    if (openError) {
        return {Plain(request, http::status::internal_server_error, "the file cannot be read\n"),
                {}};
    }
    // Taken from the original name; the copy's .gz ending would give application/octet-stream.
    response.set(http::field::content_type, TypeOf(file));
    if (gzipped) {
        response.set(http::field::content_encoding, "gzip");
    }
    response.set("X-Content-Type-Options", "nosniff");
    // The response's own string body is empty, so the length of the file that follows has to be
    // set by hand, before `body` is moved.
    response.content_length(body.size());
    return {std::move(response), std::move(body)};
}

}  // namespace frogjump::server
