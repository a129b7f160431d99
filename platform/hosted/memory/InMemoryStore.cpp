/*
 * Plays the server for clients in the same process: it keeps the tree, the accounts and the ID
 * tokens in maps and tells watchers about changes. CreateAccount gives a refresh token,
 * IssueIdToken trades it for an ID token bound to an audience, and VerifyIdToken turns that back
 * into a User. Set and Call change the tree first and notify afterwards, so a watcher that reads
 * the store sees the new state.
 */
#include "platform/hosted/memory/InMemoryStore.h"

#include <fmt/format.h>

#include <chrono>
#include <random>

#include "platform/hosted/BackendError.h"
#include "platform/hosted/memory/InMemoryFunctions.h"

namespace frogjump::platform {
namespace {

using protocol::Status;

std::int64_t NowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Tokens of the in-memory provider are random, so one store's tokens are no good at another.
std::string RandomToken() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    // Two 64-bit numbers, each padded to 16 hex digits, give 32 characters every time.
    return fmt::format("{:016x}{:016x}", generator(), generator());
}

}  // namespace

InMemoryStore::InMemoryStore(std::string webClientId) : _webClientId(std::move(webClientId)) {}

void InMemoryStore::Set(const std::string& path, Value value) {
    _tree.Set(PathSegments(path), std::move(value));
    NotifyWatchers();
}

Value InMemoryStore::Get(const std::string& path) const {
    return _tree.Get(PathSegments(path));
}

InMemoryStore::Account InMemoryStore::CreateAccount(const std::string& displayName,
                                                    const std::string& photoUrl) {
    if (displayName.empty()) {
        throw BackendError(Status::InvalidArgument, "\"displayName\" must be a non-empty string");
    }
    Account account{RandomToken(), RandomToken()};
    // Keyed by refresh token, not by name, so creating the same name twice gives two separate
    // accounts.
    _accountsByRefreshToken[account.refreshToken] = User{account.userId, displayName, photoUrl};
    return account;
}

std::string InMemoryStore::IssueIdToken(const std::string& refreshToken,
                                        const std::string& audience) {
    auto account = _accountsByRefreshToken.find(refreshToken);
    if (account == _accountsByRefreshToken.end()) {
        throw BackendError(Status::Unauthenticated, "the refresh token is unknown or revoked");
    }
    std::string idToken = fmt::format("in-memory-id-token-{}-{}", ++_issued, RandomToken());
    // The audience is stored unchecked; VerifyIdToken compares it. With a store for
    // "frogjump-local", a token for "other" is issued here and refused there. The User is a copy,
    // so the token keeps working without the account entry.
    _issuedTokens[idToken] = IssuedToken{account->second, audience};
    return idToken;
}

void InMemoryStore::RevokeRefreshToken(const std::string& refreshToken) {
    _accountsByRefreshToken.erase(refreshToken);
}

User InMemoryStore::VerifyIdToken(const std::string& idToken) const {
    auto issued = _issuedTokens.find(idToken);
    if (issued == _issuedTokens.end()) {
        throw BackendError(Status::Unauthenticated,
                           "the ID token was not issued by a trusted identity provider");
    }
    if (issued->second.audience != _webClientId) {
        throw BackendError(Status::Unauthenticated,
                           fmt::format("the ID token is for \"{}\", not for this game's client",
                                       issued->second.audience));
    }
    return issued->second.user;
}

Value InMemoryStore::Call(std::string_view name, const Value& data, const User& caller) {
    // A refusal throws out of here, so watchers are not run for a call that changed nothing.
    Value result = CallFunction(_tree, name, data, caller, NowMilliseconds());
    NotifyWatchers();
    return result;
}

int InMemoryStore::AddWatcher(std::function<void()> changed) {
    // Ids count up from 1 and are not reused after removal, so an old id cannot remove a newer
    // watcher.
    _watchers.emplace(++_nextWatcher, std::move(changed));
    return _nextWatcher;
}

void InMemoryStore::RemoveWatcher(int id) {
    _watchers.erase(id);
}

void InMemoryStore::NotifyWatchers() {
    // A watcher may add or remove watchers as it runs, so the list is copied first.
    auto watchers = _watchers;
    // A watcher added during this round waits for the next change; one removed during it is still
    // called from the copy.
    for (const auto& [id, changed] : watchers) {
        changed();
    }
}

}  // namespace frogjump::platform
