// Player tokens: 32 random bytes from the system's CSPRNG, handed out once as 64
// lowercase hex characters. The store only ever sees their SHA-256.
#pragma once

#include <string>

namespace rankd {

// A fresh token; throws std::runtime_error when the CSPRNG cannot give bytes.
std::string newToken();
// Lowercase hex SHA-256 of text.
std::string sha256Hex(const std::string& text);
// 64 lowercase hex characters: the only shape a token the service made can have.
bool isWellFormedToken(const std::string& token);

}  // namespace rankd
