/*
 * Converts between name/value pairs and a form body, and screens URLs before a post. Encoding
 * escapes names and values separately, so a bare '&' or '=' in the output is always a separator;
 * decoding depends on this and splits the text before it unescapes the pieces. The functions share
 * no state.
 */
#include "platform/net/form.h"

namespace ny {

namespace {

// Plain ASCII ranges keep the answer independent of the C locale.
bool stays_as_is(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
         c == '-' || c == '.' || c == '_';
}

void append_encoded(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : text) {
    // Where char is signed, a byte such as 0xC3 would be negative and index outside kHex;
    // unsigned, it yields "%C3".
    const auto c = static_cast<unsigned char>(ch);
    if (stays_as_is(c)) {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string decode_part(std::string_view text) {
  std::string out;
  // Decoding never lengthens the text, so this one reservation is enough.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
               hex_value(text[i + 2]) >= 0) {
      // "%41" gives 4 * 16 + 1 = 65, an 'A'. The decoded byte isn't looked at again, so "%2B"
      // yields a plus and not a space.
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// `scheme` must be given in lower case, as only the URL's letters are folded.
bool has_scheme(std::string_view url, std::string_view scheme) {
  if (url.size() < scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    char c = url[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != scheme[i]) return false;
  }
  return true;
}

}  // namespace

std::string encode_form(const FormFields& fields) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto& [name, value] = fields[i];
    if (i > 0) out += '&';
    append_encoded(out, name);
    out += '=';
    append_encoded(out, value);
  }
  return out;
}

FormFields decode_form(std::string_view body) {
  FormFields fields;
  while (!body.empty()) {
    const std::size_t amp = body.find('&');
    const std::string_view piece = body.substr(0, amp);
    // Without another '&' the rest becomes empty and the loop ends; a trailing '&' adds no field.
    body = amp == std::string_view::npos ? std::string_view{} : body.substr(amp + 1);
    if (piece.empty()) continue;
    // Only the first '=' separates: "a=b=c" is the name "a" with the value "b=c".
    const std::size_t eq = piece.find('=');
    if (eq == std::string_view::npos) {
      fields.emplace_back(decode_part(piece), std::string{});
    } else {
      fields.emplace_back(decode_part(piece.substr(0, eq)), decode_part(piece.substr(eq + 1)));
    }
  }
  return fields;
}

std::string post_url_problem(std::string_view url) {
  if (!has_scheme(url, "http://") && !has_scheme(url, "https://")) {
    return "URL rejected: only http:// and https:// addresses can be posted to";
  }
  for (const char ch : url) {
    // Unsigned, so that UTF-8 bytes above 0x7F don't compare as negative and get refused as
    // control characters.
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7F) return "URL rejected: it contains a space or a control character";
  }
  return {};
}

}  // namespace ny
