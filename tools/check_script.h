// The check behind check_script, on a script's text in memory (the tool reads
// files; the fuzz target hands it text). What it finds is listed at the top of
// check_script.cpp.
#pragma once

#include <iosfwd>
#include <string>

namespace check_script {

constexpr int kClean = 0;       // no findings; a summary line on out
constexpr int kFindings = 1;    // each finding a line on out
constexpr int kUnreadable = 2;  // malformed JSON or not a narration script; why, on err

// file names the script in every line written.
int checkText(const std::string& text, const std::string& file, std::ostream& out,
              std::ostream& err);

}  // namespace check_script
