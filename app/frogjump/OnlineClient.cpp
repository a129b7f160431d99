#include "app/frogjump/OnlineClient.h"

#include <fmt/format.h>

#include <memory>
#include <regex>
#include <stdexcept>

#include "platform/hosted/App.h"
#include "platform/hosted/http/HttpBackend.h"
#include "platform/identity/AccountPicker.h"
#include "platform/identity/DevIdentityProviderClient.h"
#include "platform/identity/IdentitySignIn.h"

namespace frogjump::app {

using namespace platform;

OnlineClient::OnlineClient(const std::string& serverUrl, std::shared_ptr<AccountPicker> picker,
                           const std::string& caFile) {
    HttpBackendOptions backend{serverUrl};
    backend.caFile = caFile;
    App::SetDefaultInstance(App(std::make_shared<HttpBackend>(std::move(backend))));
    IdentitySignIn::SetDefaultInstance(std::make_shared<IdentitySignIn>(
        std::make_shared<DevIdentityProviderClient>(serverUrl, caFile), std::move(picker)));
}

OnlineClient::~OnlineClient() {
    IdentitySignIn::ClearDefaultInstance();
    App::ClearDefaultInstance();
}

void OnlineClient::RequirePlainAccountName(const std::string& account) {
    static const std::regex plain(R"([A-Za-z0-9_-]{1,64})");
    if (!std::regex_match(account, plain)) {
        throw std::invalid_argument(fmt::format(
            "\"{}\" is not an account name of 1 to 64 letters, digits, '-' or '_'", account));
    }
}

}  // namespace frogjump::app
