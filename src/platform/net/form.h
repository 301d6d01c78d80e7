// application/x-www-form-urlencoded bodies: the encoding HTML forms use, in both directions.
// Fields keep their order; names and values are raw bytes (UTF-8 text in practice).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ny {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// "name=value" pairs joined by '&'. ASCII letters, digits and "*-._" stay as they are, a space
// becomes '+', every other byte (including '+', '&', '=', '%', '~' and each byte of a multi-byte
// UTF-8 character) becomes %XX with upper-case hex. This is byte for byte what a browser sends
// for a form, so every form decoder on a server reads it back unchanged.
std::string encode_form(const FormFields& fields);

// The reverse, for tools that read what the game sent: '+' is a space, %XX a byte; a '%' not
// followed by two hex digits stays literal, a piece without '=' is a name with an empty value and
// empty pieces ("a=1&&b=2") are skipped. Never fails.
FormFields decode_form(std::string_view body);

// Why a URL is refused before any HTTP client sees it, or empty: only http:// and https://
// addresses are posted to. A client that reads the URL as a C string would silently post
// somewhere else after a NUL; other control bytes and spaces are never valid either.
std::string post_url_problem(std::string_view url);

}  // namespace ny
