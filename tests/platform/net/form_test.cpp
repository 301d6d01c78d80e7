#include "platform/net/form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ny {
namespace {

// The exact bytes of encode_form are checked against a real server in http_test.cpp; here the
// reader that tools use to show what the game sent.

TEST(FormDecode, ReadsBackEveryFormTheGameWrites) {
  const std::vector<FormFields> forms = {
      {{"store_id", "2"}, {"device_model", "Pixel 7 Pro ü"}, {"language", "Unknown"}},
      {{"z", "1"}, {"a", "2"}},
      {{"q", "a&b=c+d%20"}, {"", ""}, {"empty", ""}},
      {{"na me&=", "\t\r\n\x7f\xff"}},
      {},
  };
  for (const FormFields& fields : forms) {
    const std::string body = encode_form(fields);
    SCOPED_TRACE(body);
    EXPECT_EQ(decode_form(body), fields);
  }
}

TEST(FormDecode, ToleratesBodiesNoFormEncoderWouldWrite) {
  struct Case {
    std::string body;
    FormFields fields;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"a=1&&b=2&", {{"a", "1"}, {"b", "2"}}},
      {"flag", {{"flag", ""}}},
      {"=v", {{"", "v"}}},
      {"a=b=c", {{"a", "b=c"}}},
      {"x=%zz%4&y=%", {{"x", "%zz%4"}, {"y", "%"}}},
      {"%41%62=%c3%bc+%2B", {{"Ab", "ü +"}}},
      {"k=%00end", {{"k", std::string("\0end", 4)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(decode_form(c.body), c.fields);
  }
}

}  // namespace
}  // namespace ny
