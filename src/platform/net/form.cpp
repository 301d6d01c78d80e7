/*
 * Converts between field lists and form bodies one byte at a time. Encoding escapes names and
 * values separately and then adds the separators; decoding splits on the separators first and
 * unescapes afterwards, so an escaped '&' or '=' inside a value cannot split it.
 */
#include "platform/net/form.h"

namespace ny {

namespace {

bool stays_as_is(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
         c == '-' || c == '.' || c == '_';
}

void append_encoded(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : text) {
    // Bytes above 0x7F would be negative where char is signed, and the shift below would then give
    // a bad table index.
    const auto c = static_cast<unsigned char>(ch);
    if (stays_as_is(c)) {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      // The high half comes first: byte 0xC3 gives 12 and 3, written as %C3.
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
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      // The length test comes first so that a '%' near the end never reads past the text; "%4" is
      // kept as it is.
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
               hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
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
    body = amp == std::string_view::npos ? std::string_view{} : body.substr(amp + 1);
    if (piece.empty()) continue;
    // Only the first '=' separates, so "a=b=c" gives the name "a" and the value "b=c".
    const std::size_t eq = piece.find('=');
    if (eq == std::string_view::npos) {
      fields.emplace_back(decode_part(piece), std::string{});
    } else {
      fields.emplace_back(decode_part(piece.substr(0, eq)), decode_part(piece.substr(eq + 1)));
    }
  }
  return fields;
}

}  // namespace ny
