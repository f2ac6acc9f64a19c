#pragma once
// Templates: the declared layout of data objects, and the set of templates a reader knows.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/xfile/xfile_tokens.h"

namespace xfile {

enum class Primitive { None, Word, Dword, Float, Double, Char, Uchar, Sword, Sdword, String };

struct Template;

struct ArrayDimension {
  std::uint32_t size = 0;
  int member = -1;  // when not negative: the earlier member of the same object that holds the size
};

struct TemplateMember {
  Primitive primitive = Primitive::None;
  const Template* type = nullptr;  // when primitive is None
  std::string name;
  bool isArray = false;
  std::vector<ArrayDimension> dimensions;
};

enum class ChildRule { Closed, Open, Restricted };

struct Template {
  std::string name;
  GUID id{};
  std::vector<TemplateMember> members;
  ChildRule children = ChildRule::Closed;
  std::vector<std::string> restrictions;  // template names allowed as children when Restricted
  int depth = 1;                          // nesting of template-typed members, this one included
  bool holdsValues = false;               // whether an instance reads any value at all

  bool AllowsChild(std::string_view typeName) const;
};

// Names are compared without regard to case. Copies share the templates themselves.
class TemplateSet {
 public:
  const Template* Find(std::string_view name) const;
  // A name already known keeps its first declaration: later ones cannot form cycles that way.
  void Add(std::shared_ptr<const Template> declared);

 private:
  std::vector<std::shared_ptr<const Template>> templates;
  std::unordered_map<std::string, const Template*> byName;
};

// Reads one declaration after its `template` keyword and adds it to the set.
HRESULT ParseTemplate(TokenReader& tokens, TemplateSet& set);

bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace xfile
