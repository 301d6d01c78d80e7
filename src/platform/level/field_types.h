// What a component header needs to declare its level-data fields, without the JSON library:
// the object-template reference, and FieldIO named (not defined) so a header can say which of
// its own types has a reader of its own. The readers themselves live in field_io.h and in the
// headers under fields/; only .cpp files that register or read fields include those.
#pragma once

#include <string>

#include "platform/core/handle.h"

namespace ny {

class ObjectTemplate;

// How level data reads and writes a field of type T (field_io.h). A header that declares a type
// with its own reader also declares `template <> struct FieldIO<ThatType>;`: a .cpp that
// registers such a field without the reader's header then fails to compile instead of quietly
// taking a general form (an enumeration read as its number).
template <class T, class Enable = void>
struct FieldIO;

// A key as one token of a JSON pointer ("a/b" -> "a~1b"), so a key with a slash still points
// at itself in a fault's path.
std::string escape_pointer(const std::string& key);

// An object template, by name (data/templates/<name>.json).
struct TemplateRef {
  std::string name;
  const ObjectTemplate* tmpl = nullptr;
  explicit operator bool() const { return tmpl != nullptr; }
  const ObjectTemplate& operator*() const {
    if (!tmpl) raise_missing("missing object template (not set in level data)");
    return *tmpl;
  }
};

}  // namespace ny
