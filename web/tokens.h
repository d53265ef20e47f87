// The secrets of the web face: invitation links, session cookies and the
// guards of the forms are 128 random bits each, written as 32 hexadecimal
// digits. Only a secret's SHA-256 is ever stored.
#pragma once

#include <string>
#include <string_view>

// 128 bits from getrandom(2) as 32 lower-case hexadecimal digits; empty
// when the system gives no random bytes (the caller refuses to go on).
std::string NewToken();

// The SHA-256 of `text` as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view text);

// True for exactly 32 lower-case hexadecimal digits: the only form a token
// takes, so anything else is refused before it is looked up.
bool LooksLikeToken(std::string_view text);

// Compares two texts in a time that does not depend on where they differ.
bool SameSecret(std::string_view a, std::string_view b);
