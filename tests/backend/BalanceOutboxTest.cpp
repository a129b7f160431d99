#include <gtest/gtest.h>

#include "backend/BalanceOutbox.h"
#include "tests/backend/BackendFixture.h"
#include "tests/fixtures/HeldCallsBackend.h"
#include "tests/platform/services/TemporaryPreferences.h"

namespace frogjump::backend::testing {
namespace {

using namespace platform;

// A player signed in to a backend whose balance uploads wait until the test lets them through.
class BalanceOutboxTest : public BackendFixture {
  protected:
    BalanceOutboxTest() {
        auto account = store->CreateAccount("Ann");
        std::string token = store->IssueIdToken(account.refreshToken, "frogjump-local");
        ann = Finish(
            Auth::GetAuth(slowApp).SignInWithCredentialAsync(Credential::FromIdToken(token)));
    }

    Value StoredBalance() const { return store->Get("/users/" + ann.userId + "/balance"); }

    platform::testing::TemporaryPreferences preferences;
    std::shared_ptr<frogjump::testing::HeldCallsBackend> slow =
        std::make_shared<frogjump::testing::HeldCallsBackend>(store, "updateBalance");
    App slowApp{slow};
    User ann;
};

// A newer balance is posted while an older one is on its way: the older one's acknowledgement
// must leave the newer one in the outbox, which then goes too, last.
TEST_F(BalanceOutboxTest, AnAcknowledgedOlderUploadLeavesTheNewerOneToGo) {
    BalanceOutbox::Post(ann.userId, 10, slowApp);
    BalanceOutbox::Post(ann.userId, 25, slowApp);
    ASSERT_EQ(slow->Held(), 1u) << "one upload at a time";

    slow->ReleaseOldest();
    StepUntil([&] { return slow->Held() == 1; });
    EXPECT_EQ(StoredBalance(), Value(10));
    ASSERT_EQ(slow->Held(), 1u) << "the newer balance goes next";
    ASSERT_TRUE(BalanceOutbox::Pending(ann.userId));
    EXPECT_EQ(BalanceOutbox::Pending(ann.userId)->balance, 25);

    slow->ReleaseOldest();
    StepUntil([&] { return !BalanceOutbox::Pending(ann.userId); });
    EXPECT_FALSE(BalanceOutbox::Pending(ann.userId));
    EXPECT_EQ(StoredBalance(), Value(25));
}

}  // namespace
}  // namespace frogjump::backend::testing
