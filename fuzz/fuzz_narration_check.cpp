// The narration script checker (tools/check_script) on arbitrary text: it must
// give one of its three verdicts for anything, with its report kept in memory.
#include "check_script.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::ostringstream out;
    std::ostringstream err;
    const int status = check_script::checkText(text, "fuzz.json", out, err);
    if (status < check_script::kClean || status > check_script::kUnreadable) std::abort();
    return 0;
}
