// The action pool and the address sanitizer: in a build under the sanitizer
// (GCC's or clang's) actions come from the heap, so a use after free is
// reported; in other builds they come from the pool.
#include <engine/action/Actions.h>

#include <gtest/gtest.h>

// Part of the sanitizer's runtime; null unless the process runs with it.
extern "C" int __asan_address_is_poisoned(void const volatile* address) __attribute__((weak));

namespace {

// Asked of the running process rather than of the compiler's macros.
bool addressSanitizerRuns() { return __asan_address_is_poisoned != nullptr; }

TEST(ActionPool, IsBypassedExactlyWhenTheAddressSanitizerRuns) {
    EXPECT_EQ(engine::Action::usesPool(), !addressSanitizerRuns())
        << (addressSanitizerRuns() ? "the sanitizer runs" : "no sanitizer");
}

TEST(ActionPoolDeathTest, AnActionReadAfterItWasFreedIsReportedUnderTheSanitizer) {
    if (!addressSanitizerRuns()) GTEST_SKIP() << "needs a build with -DBELLORY_SANITIZE=ON";
    EXPECT_DEATH(
        {
            engine::Action* action = engine::MoveBy::create(1.0f, engine::Vec2(1, 0));
            action->release();  // the count reaches 0: freed
            // A plain read: a pooled block would still be ours and say nothing.
            volatile unsigned char first = *reinterpret_cast<volatile unsigned char*>(action);
            (void)first;
        },
        "heap-use-after-free");
}

}  // namespace
