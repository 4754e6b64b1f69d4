// Which store a database URL opens, and what a wrong URL is told.
#include <rankd/Store.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// The StoreError's message, or "" when the store opens. Other exceptions pass through and fail the
// test.
std::string openError(const std::string& url) {
    try {
        rankd::openStore(url);
    } catch (const rankd::StoreError& e) {
        return e.what();
    }
    return "";
}

TEST(OpenStore, AWrongUrlSaysWhatToWriteAndNeverRepeatsTheUrl) {
    struct Case {
        const char* url;
        const char* says;
    };
    for (const Case& c : {
             Case{"", "use sqlite:PATH or postgresql://"},
             Case{"mysql://root:hunter2@db/rank", "use sqlite:PATH or postgresql://"},
             Case{"sqlite:", "needs a file path"},
         }) {
        SCOPED_TRACE(c.url);
        const std::string error = openError(c.url);
        // A URL that is wrongly accepted fails here too, as an empty error contains none of the
        // expected texts.
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        // Only the mysql case carries this password.
        EXPECT_EQ(error.find("hunter2"), std::string::npos) << "a password reached the message";
    }
}

}  // namespace
