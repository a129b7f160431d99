/*
 * Creates accounts and fetches ID tokens by posting JSON to the development identity provider.
 * Both methods build a request from the base URL and a protocol path, then hand it to ExchangeJson
 * with a function that picks the needed fields out of the answer.
 */
#include "platform/identity/DevIdentityProviderClient.h"

#include "platform/hosted/http/JsonExchange.h"
#include "protocol/Paths.h"

namespace frogjump::platform {

using protocol::Json;

DevIdentityProviderClient::DevIdentityProviderClient(std::string baseUrl, std::string caFile,
                                                     std::chrono::milliseconds timeout)
    : _baseUrl(std::move(baseUrl)), _timeout(timeout), _transport(MakeHttpTransport(caFile)) {
    // The paths are appended without a separator, so every trailing slash has to go. An address
    // that becomes empty ends the loop.
    while (_baseUrl.ends_with('/')) {
        _baseUrl.pop_back();
    }
}

Task<IdentityProvider::Account> DevIdentityProviderClient::CreateAccount(std::string displayName) {
    HttpRequest request = JsonPost(_baseUrl + std::string(protocol::IDP_ACCOUNTS_PATH),
                                   Json{{"displayName", displayName}}, _timeout);
    return ExchangeJson<Account>(
        *_transport, std::move(request), "creating an account", [](const Json& answer) {
            return Account{StringField(answer, "userId"), StringField(answer, "refreshToken")};
        });
}

Task<std::string> DevIdentityProviderClient::IssueIdToken(std::string refreshToken,
                                                          std::string audience) {
    HttpRequest request =
        JsonPost(_baseUrl + std::string(protocol::IDP_TOKEN_PATH),
                 Json{{"refreshToken", refreshToken}, {"audience", audience}}, _timeout);
    // The text names the operation for ExchangeJson, and the function reads one string field from
    // the answer.
    return ExchangeJson<std::string>(
        *_transport, std::move(request), "issuing an ID token",
        [](const Json& answer) { return StringField(answer, "idToken"); });
}

}  // namespace frogjump::platform
