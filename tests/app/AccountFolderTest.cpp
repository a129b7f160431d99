/*
 * Checks that account names of many kinds, among them paths, dots, control characters and
 * non-Latin text, each map to a distinct short folder name made of harmless characters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/frogjump/OnlineClient.h"

namespace frogjump::app::testing {
namespace {

TEST(AccountFolder, AnyNameGivesOnePlainFolderOfItsOwn) {
    // At 200 characters this exceeds the limit of 120, and longName + "b" differs only at the end,
    // so merely cutting names off would merge the two.
    const std::string longName(200, 'a');
    // "a/b" and "a%2Fb" would collide if the slash were escaped but the percent sign were not.
    const std::string names[] = {"alice", "小明",  "Ann Lee", "../etc", "..",          "a/b",
                                 "a%2Fb", "C:\\x", "name\n",  longName, longName + "b"};
    std::set<std::string> folders;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string folder = OnlineClient::AccountFolderName(name);
        EXPECT_EQ(folder.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                           "0123456789-_%"),
                  std::string::npos);
        EXPECT_LE(folder.size(), 120u);
        EXPECT_EQ(std::filesystem::path(folder).filename(), folder) << "a single path element";
        folders.insert(folder);
    }
    EXPECT_EQ(folders.size(), std::size(names)) << "two names never share a folder";
    EXPECT_EQ(OnlineClient::AccountFolderName("alice-2_b"), "alice-2_b") << "plain names stay";
}

}  // namespace
}  // namespace frogjump::app::testing
