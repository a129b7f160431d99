#pragma once

#include <boost/beast/http.hpp>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "server/Api.h"

namespace frogjump::server {

// The browser build's files (index.html and what it loads) under /play/, read from a folder
// on each request so that a rebuilt game is served at once. Each answer names its type
// (application/wasm included) and carries an entity tag made of the build's version and the
// file's size and time, so that browsers revalidate cheaply and never mix two builds. A file
// with an up-to-date gzip copy beside it ("frogjump.wasm.gz") is sent as that copy to
// browsers that accept gzip. A file is sent from disk as it goes out, never held whole.
class StaticFiles {
  public:
    static constexpr std::string_view PREFIX = "/play/";

    // Fails with std::runtime_error when `root` holds no index.html.
    StaticFiles(const std::filesystem::path& root, std::string version);

    // Whether the request is a GET or HEAD of /play or of a path below it.
    bool Serves(const HttpRequest& request) const;
    // An answer: its head and short body, then the open file that follows them, if any.
    struct Answered {
        boost::beast::http::response<boost::beast::http::string_body> response;
        std::optional<boost::beast::http::file_body::value_type> file;
    };

    // The file, a redirect from /play to /play/, 304 when the browser has it already, or 404
    // for anything missing or outside the folder, by name or by a link that leads out of it.
    Answered Answer(const HttpRequest& request) const;

  private:
    bool IsInside(const std::filesystem::path& file) const;

    std::filesystem::path _root;
    std::filesystem::path _realRoot;  // without links, to tell whether a file's real path is in it
    std::string _version;
};

}  // namespace frogjump::server
