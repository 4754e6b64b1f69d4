// Linked into every test binary: each case starts from the process-wide state of
// a fresh process, as it does when ctest runs it alone, so a binary run whole
// (shuffled, repeated) gives the same results. Tests that drive the game through
// the harness get the same reset from it; this covers the ones that use the
// engine directly.
#include <engine/core/Reset.h>

#include <gtest/gtest.h>

namespace {

class ResetEachTest final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { engine::resetAll(); }
};

[[maybe_unused]] const bool kInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetEachTest);
    return true;
}();

}  // namespace
