// The request router: bytes off the wire are read as HTTP like a connection does, then
// answered by the API over a real SQLite storage in memory-backed files. Every request gets an
// answer whose body writes out. "SESSION" in the input stands for a live session's token, so
// that the functions are reached too.
#include <unistd.h>

#include <boost/beast/http.hpp>
#include <cstdint>
#include <filesystem>
#include <future>
#include <string>

#include "server/Api.h"
#include "server/http/BadRequest.h"
#include "server/storage/SqliteStorage.h"

namespace {

namespace fs = std::filesystem;
namespace http = boost::beast::http;
using namespace frogjump::server;

fs::path ScratchDir() {
    fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path dir = base / ("frogjump-fuzz-router-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Every input comes from one address and one player, whose rate limits would soon answer all
// of them 429: lifted, so that the inputs reach the routes.
ServerLimits Unlimited() {
    constexpr std::int64_t PLENTY = std::int64_t{1} << 40;
    ServerLimits limits;
    for (Rate* rate :
         {&limits.signIn, &limits.newAccounts, &limits.failedSignIns, &limits.playerCalls,
          &limits.addressCalls, &limits.addressReads, &limits.playerKeys}) {
        *rate = {PLENTY, PLENTY};
    }
    return limits;
}

struct Server {
    fs::path dir = ScratchDir();
    SqliteStorage storage{(dir / "frogjump.sqlite").string()};
    Sessions sessions{storage};
    DevIdentityProvider idp{storage, RsaKey::LoadOrCreate(dir / "idp.pem"),
                            "http://127.0.0.1/v1/idp"};
    IdTokenVerifier verifier{{idp.Trusted("frogjump-local")}};
    ServerClock clock;
    Api api{storage, sessions, verifier, &idp, clock, false, Unlimited()};
    std::string token =
        WriteAndWait(storage, sessions.NewSession(
                                  {.issuer = std::string(DevIdentityProvider::ACCOUNT_ISSUER),
                                   .firstIssuer = true,
                                   .subject = "frog-1",
                                   .name = "Frog"},
                                  0))
            .at("sessionToken");

    ~Server() {
        storage.Close();
        fs::remove_all(dir);
    }
};

Server& TheServer() {
    static Server server;
    return server;
}

std::string WithSession(std::string text, const std::string& token) {
    for (auto at = text.find("SESSION"); at != std::string::npos; at = text.find("SESSION", at)) {
        text.replace(at, 7, token);
        at += token.size();
    }
    return text;
}

ApiReply Answer(Server& server, const std::string& bytes) {
    http::request_parser<http::string_body> parser;
    parser.eager(true);
    parser.header_limit(8 * 1024);
    parser.body_limit(64 * 1024);
    boost::beast::error_code error;
    parser.put(boost::asio::buffer(bytes), error);
    if (!error && !parser.is_done()) {
        parser.put_eof(error);
    }
    if (error) {
        auto answer = BadRequestAnswer(error, parser.get());
        return answer ? *answer : ApiReply{0, nullptr};
    }
    if (auto answer = VersionAnswer(parser.get())) {
        return *answer;
    }
    std::promise<ApiReply> replied;
    server.api.Handle(parser.get(), "127.0.0.1",
                      [&replied](ApiReply reply) { replied.set_value(std::move(reply)); });
    return replied.get_future().get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Server& server = TheServer();
    std::string bytes =
        WithSession(std::string(reinterpret_cast<const char*>(data), size), server.token);
    ApiReply reply = Answer(server, bytes);
    frogjump::protocol::DumpJson(reply.body);
    if (reply.status >= 500 && reply.status != 503 && reply.status != 505) {
        __builtin_trap();  // a request the router did not foresee
    }
    return 0;
}
