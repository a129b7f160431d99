#include "app/frogjump/OnlineClient.h"

#include <fmt/format.h>

#include <cctype>
#include <cstdint>
#include <memory>

#include "backend/PlayerData.h"
#include "platform/hosted/App.h"
#include "platform/hosted/http/HttpBackend.h"
#include "platform/identity/AccountPicker.h"
#include "platform/identity/DevIdentityProviderClient.h"
#include "platform/identity/IdentitySignIn.h"

namespace frogjump::app {

using namespace platform;

namespace {

// Well below the 255 bytes of common file systems.
constexpr std::size_t MAX_FOLDER_NAME = 120;

// A session that runs out is renewed with the account signed in on this device, unseen.
Task<std::string> SilentIdToken() {
    IdentityAccount account = co_await IdentitySignIn::DefaultInstance().SignInSilently();
    co_return account.idToken;
}

}  // namespace

OnlineClient::OnlineClient(const std::string& serverUrl, std::shared_ptr<AccountPicker> picker,
                           const std::string& caFile) {
    HttpBackendOptions options{serverUrl};
    options.caFile = caFile;
    auto backend = std::make_shared<HttpBackend>(std::move(options));
    backend->SetIdTokenSource(SilentIdToken);
    App::SetDefaultInstance(App(std::move(backend)));
    IdentitySignIn::SetDefaultInstance(std::make_shared<IdentitySignIn>(
        std::make_shared<DevIdentityProviderClient>(serverUrl, caFile), std::move(picker)));
}

OnlineClient::~OnlineClient() {
    // The player signed in through this client holds its backend: both end here, while the
    // process is still whole (its HTTPS worker would otherwise outlive OpenSSL's clean-up).
    backend::PlayerData::instance() = backend::PlayerData();
    IdentitySignIn::ClearDefaultInstance();
    App::ClearDefaultInstance();
}

std::string OnlineClient::AccountFolderName(const std::string& account) {
    std::string name;
    for (unsigned char byte : account) {
        if (std::isalnum(byte) != 0 || byte == '-' || byte == '_') {
            name += static_cast<char>(byte);
        } else {
            name += fmt::format("%{:02X}", byte);
        }
    }
    if (name.size() <= MAX_FOLDER_NAME) {
        return name;
    }
    // Folder names are limited in length: a long name keeps its start and a hash of the whole.
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (unsigned char byte : account) {
        hash = (hash ^ byte) * 1099511628211ull;
    }
    return fmt::format("{}-{:016x}", name.substr(0, MAX_FOLDER_NAME - 17), hash);
}

}  // namespace frogjump::app
