/*
 * Signs accounts in by trading a remembered refresh token for an ID token. The accounts live in
 * the preferences as one JSON object, with a second key for the name used last. SignInSilently
 * takes that last name and fails if it has no usable account; SignIn asks the picker and creates
 * an account when none is stored or the provider has revoked it. Both run as coroutines on copies
 * of the shared configuration, so a change to it affects only sign-ins started later.
 */
#include "platform/identity/IdentitySignIn.h"

#include <fmt/format.h>

#include <optional>
#include <stdexcept>

#include "platform/hosted/BackendError.h"
#include "platform/services/Log.h"
#include "platform/services/Preferences.h"
#include "protocol/Json.h"

namespace frogjump::platform {
namespace {

using protocol::Json;

// {"<account name>": {"userId", "refreshToken"}, ...}
constexpr const char* ACCOUNTS_KEY = "identity.accounts";
// The name of the account signed in last.
constexpr const char* SIGNED_IN_KEY = "identity.signedIn";

std::shared_ptr<IdentitySignIn> defaultInstance;
SignInConfiguration configuration;

// Unreadable text counts as no accounts. Nothing is written here, so the stored text stays until
// Remember or Forget replaces it.
Json StoredAccounts() {
    auto accounts = protocol::ParseJson(Preferences::GetString(ACCOUNTS_KEY, "{}"));
    if (!accounts || !accounts->is_object()) {
        Log::Warning("The remembered sign-in accounts are unreadable and were forgotten");
        return Json::object();
    }
    return *accounts;
}

std::optional<IdentityProvider::Account> StoredAccount(const std::string& name) {
    Json accounts = StoredAccounts();
    // The Json() defaults make a missing name or field come back as null, which fails the type
    // tests below and gives no account instead of an exception.
    const Json& account = accounts.value(name, Json());
    if (!account.is_object() || !account.value("userId", Json()).is_string() ||
        !account.value("refreshToken", Json()).is_string()) {
        return std::nullopt;
    }
    return IdentityProvider::Account{account["userId"], account["refreshToken"]};
}

void Remember(const std::string& name, const IdentityProvider::Account& account) {
    Json accounts = StoredAccounts();
    // Replaces any entry of the same name, which is how an account made anew takes over from a
    // revoked one.
    accounts[name] = {{"userId", account.userId}, {"refreshToken", account.refreshToken}};
    Preferences::SetString(ACCOUNTS_KEY, protocol::DumpJson(accounts));
}

void Forget(const std::string& name) {
    Json accounts = StoredAccounts();
    accounts.erase(name);
    Preferences::SetString(ACCOUNTS_KEY, protocol::DumpJson(accounts));
    // The last-used name is cleared only if it is the forgotten one, so another account can still
    // sign in silently.
    if (Preferences::GetString(SIGNED_IN_KEY) == name) {
        Preferences::DeleteKey(SIGNED_IN_KEY);
    }
}

bool IsRevoked(const BackendError& error) {
    return error.StatusName() == "UNAUTHENTICATED";
}

// Both coroutines call this first, before they touch the preferences, the picker or the provider.
void Check(const SignInConfiguration& configuration) {
    if (configuration.webClientId.empty()) {
        throw std::invalid_argument("the sign-in configuration has no web client id");
    }
    if (configuration.useGameSignIn) {
        throw std::invalid_argument("games-service sign-in is not offered by this provider");
    }
}

IdentityAccount AccountOf(const std::string& name, const IdentityProvider::Account& account,
                          std::string idToken, const SignInConfiguration& configuration) {
    // The token is fetched even when it was not requested, because issuing it proves that the
    // provider still accepts the account. Here it is dropped if the caller did not ask for it.
    return {name, account.userId, configuration.requestIdToken ? std::move(idToken) : ""};
}

// Coroutines take everything by value: they outlive the call that started them.
Task<IdentityAccount> SilentSignIn(std::shared_ptr<IdentityProvider> provider,
                                   SignInConfiguration configuration) {
    Check(configuration);
    std::string name = Preferences::GetString(SIGNED_IN_KEY);
    std::optional<IdentityProvider::Account> account = StoredAccount(name);
    if (name.empty() || !account) {
        throw std::runtime_error("no account has signed in on this device yet");
    }
    std::string idToken;
    std::optional<BackendError> revoked;
    try {
        idToken = co_await provider->IssueIdToken(account->refreshToken, configuration.webClientId);
    } catch (const BackendError& error) {
        // Other errors, such as a provider that cannot be reached, keep the account remembered so
        // that a later attempt can succeed.
        if (!IsRevoked(error)) {
            throw;
        }
        revoked = error;
    }
    if (revoked) {
        Forget(name);
        // Keeps the provider's status, so callers can still tell a revoked sign-in from other
        // failures.
        throw BackendError(revoked->StatusName(),
                           fmt::format("the sign-in of {} on this device is no longer valid: {}",
                                       name, revoked->what()));
    }
    co_return AccountOf(name, *account, std::move(idToken), configuration);
}

Task<IdentityAccount> InteractiveSignIn(std::shared_ptr<IdentityProvider> provider,
                                        std::shared_ptr<AccountPicker> picker,
                                        SignInConfiguration configuration) {
    Check(configuration);
    std::string name = co_await picker->PickAccount();
    std::optional<IdentityProvider::Account> account = StoredAccount(name);
    // Stays empty both when the name is new and when its credential was refused; that is the
    // signal to create the account below.
    std::optional<std::string> idToken;
    if (account) {
        try {
            idToken =
                co_await provider->IssueIdToken(account->refreshToken, configuration.webClientId);
        } catch (const BackendError& error) {
            if (!IsRevoked(error)) {
                throw;
            }
            // Only logs, since co_await is not allowed inside a catch block; the new account is
            // made after it.
            Log::Warning(fmt::format("The provider no longer knows {}; making it anew", name));
        }
    }
    if (!idToken) {
        account = co_await provider->CreateAccount(name);
        // Stored before the token is requested: if issuing fails, the next sign-in finds this
        // account instead of creating a second one.
        Remember(name, *account);
        idToken = co_await provider->IssueIdToken(account->refreshToken, configuration.webClientId);
    }
    // Written only once a token has arrived, so a failed or cancelled sign-in leaves the previous
    // name in place for silent sign-in.
    Preferences::SetString(SIGNED_IN_KEY, name);
    co_return AccountOf(name, *account, std::move(*idToken), configuration);
}

}  // namespace

std::vector<std::string> IdentitySignIn::KnownAccountNames() {
    std::vector<std::string> names;
    // Held in a variable because items() refers to the object it walks and does not keep it alive.
    Json accounts = StoredAccounts();
    for (const auto& [name, account] : accounts.items()) {
        names.push_back(name);
    }
    return names;
}

IdentitySignIn::IdentitySignIn(std::shared_ptr<IdentityProvider> provider,
                               std::shared_ptr<AccountPicker> picker)
    : _provider(std::move(provider)), _picker(std::move(picker)) {
    // Checked once here, since the coroutines use both pointers without testing them.
    if (!_provider || !_picker) {
        throw std::invalid_argument("sign-in needs an identity provider and an account picker");
    }
}

IdentitySignIn& IdentitySignIn::DefaultInstance() {
    if (!defaultInstance) {
        throw std::logic_error("no identity sign-in is installed");
    }
    return *defaultInstance;
}

void IdentitySignIn::SetDefaultInstance(std::shared_ptr<IdentitySignIn> signIn) {
    defaultInstance = std::move(signIn);
}

void IdentitySignIn::ClearDefaultInstance() {
    defaultInstance.reset();
}

void IdentitySignIn::SetConfiguration(SignInConfiguration newConfiguration) {
    configuration = std::move(newConfiguration);
}

SignInConfiguration& IdentitySignIn::Configuration() {
    return configuration;
}

Task<IdentityAccount> IdentitySignIn::SignInSilently() {
    // The provider and configuration are passed as copies, so the task does not depend on this
    // object staying alive.
    return SilentSignIn(_provider, configuration);
}

Task<IdentityAccount> IdentitySignIn::SignIn() {
    return InteractiveSignIn(_provider, _picker, configuration);
}

}  // namespace frogjump::platform
