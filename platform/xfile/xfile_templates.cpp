/*
 * Parses template declarations from a token stream into Template layouts and keeps them in a set
 * that is searched by lowercased name. ParseTemplate drives the work: it reads the name and
 * identifier, passes each member to ParseMember and a bracketed child list to ParseRestrictions,
 * and adds the result to the set only after the closing brace. A failed declaration therefore
 * leaves the set unchanged. Member types are looked up while parsing, so a template must be
 * declared before another one uses it.
 */
#include "platform/xfile/xfile_templates.h"

#include <algorithm>

#include "platform/xfile/dxfile.h"

namespace xfile {

namespace {

// Deeper nesting of one template inside another is refused, so reading data cannot recurse
// without bound.
constexpr int MAX_TEMPLATE_DEPTH = 32;

// Makes the key under which TemplateSet stores and finds names, so Add and Find must both go
// through it. Only ASCII letters change, whatever the locale.
std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered;
}

// Every kind that IsPrimitiveTypeToken accepts needs a case here. Otherwise ParseMember would end
// up with neither a primitive nor a template type and dereference a null type. The three string
// kinds share one primitive.
Primitive PrimitiveOf(TokenKind kind) {
  switch (kind) {
    case TokenKind::Word: return Primitive::Word;
    case TokenKind::Dword: return Primitive::Dword;
    case TokenKind::Float: return Primitive::Float;
    case TokenKind::Double: return Primitive::Double;
    case TokenKind::Char: return Primitive::Char;
    case TokenKind::Uchar: return Primitive::Uchar;
    case TokenKind::Sword: return Primitive::Sword;
    case TokenKind::Sdword: return Primitive::Sdword;
    case TokenKind::Lpstr:
    case TokenKind::Unicode:
    case TokenKind::Cstring: return Primitive::String;
    default: return Primitive::None;
  }
}

// Decides which members may hold an array size.
bool IsIntegerPrimitive(Primitive primitive) {
  return primitive == Primitive::Word || primitive == Primitive::Dword || primitive == Primitive::Char ||
         primitive == Primitive::Uchar || primitive == Primitive::Sword || primitive == Primitive::Sdword;
}

// The token is consumed even when it is of the wrong kind, so a caller cannot try something else
// after a failure. The end of input arrives as a token too and so becomes a parse error here.
HRESULT Expect(TokenReader& tokens, TokenKind kind, Token& token) {
  const HRESULT status = tokens.Next(token);
  if (FAILED(status)) return status;
  return token.kind == kind ? S_OK : DXFILEERR_PARSEERROR;
}

// Reads one dimension after its opening bracket, up to and including the closing one. After "DWORD
// count;", the dimension in "array FLOAT values[count];" gets member 0 and keeps size 0, while
// "[3]" gets size 3 and keeps member -1.
HRESULT ParseDimension(TokenReader& tokens, const Template& owner, ArrayDimension& dimension) {
  Token token;
  HRESULT status = tokens.Next(token);
  if (FAILED(status)) return status;
  if (token.kind == TokenKind::Integer) {
    if (token.integer < 0) return DXFILEERR_PARSEERROR;
    dimension.size = static_cast<std::uint32_t>(token.integer);
  } else if (token.kind == TokenKind::Name) {
    // Only members already completed are in this list, so an array cannot take its size from
    // itself or from a later member, whose value would not be known yet when data is read.
    const auto& members = owner.members;
    const auto found = std::find_if(members.begin(), members.end(), [&](const TemplateMember& member) {
      return member.name == token.text && !member.isArray && IsIntegerPrimitive(member.primitive);
    });
    if (found == members.end()) return DXFILEERR_PARSEERROR;
    dimension.member = static_cast<int>(found - members.begin());
  } else {
    return DXFILEERR_PARSEERROR;
  }
  return Expect(tokens, TokenKind::CloseBracket, token);
}

// The restriction list after its opening bracket: "..." or names, each with an optional GUID.
HRESULT ParseRestrictions(TokenReader& tokens, Template& declared) {
  Token token;
  HRESULT status = tokens.Next(token);
  if (FAILED(status)) return status;
  // An ellipsis comes from the tokenizer as three separate dots; the first is already read, so two
  // more must follow.
  if (token.kind == TokenKind::Dot) {
    for (int i = 0; i < 2; ++i)
      if (FAILED(status = Expect(tokens, TokenKind::Dot, token))) return status;
    declared.children = ChildRule::Open;
    return Expect(tokens, TokenKind::CloseBracket, token);
  }
  declared.children = ChildRule::Restricted;
  // Commas and identifiers are skipped without checking their order, and only names are kept,
  // since children are matched by name. An empty list is refused.
  for (;;) {
    if (token.kind == TokenKind::CloseBracket) return declared.restrictions.empty() ? DXFILEERR_PARSEERROR : S_OK;
    if (token.kind == TokenKind::Name) {
      declared.restrictions.emplace_back(token.text);
    } else if (token.kind != TokenKind::Guid && token.kind != TokenKind::Comma) {
      return DXFILEERR_PARSEERROR;
    }
    if (FAILED(status = tokens.Next(token))) return status;
  }
}

// Takes its first token by value and then uses that copy as the cursor for the rest of the member,
// through the semicolon.
HRESULT ParseMember(TokenReader& tokens, const TemplateSet& set, Template& declared, Token token) {
  HRESULT status = S_OK;
  TemplateMember member;
  if (token.kind == TokenKind::Array) {
    member.isArray = true;
    if (FAILED(status = tokens.Next(token))) return status;
  }
  if (IsPrimitiveTypeToken(token.kind)) {
    member.primitive = PrimitiveOf(token.kind);
  } else if (token.kind == TokenKind::Name) {
    // The raw pointer stays valid because the set shares ownership of its templates and never
    // removes one.
    member.type = set.Find(token.text);
    if (!member.type) return DXFILEERR_NOTEMPLATE;
    // The depth is one more than that of the deepest member type. A template of primitives has
    // depth 1, one that contains it has 2, and a member type of depth 32 would give 33 and is
    // refused.
    declared.depth = std::max(declared.depth, member.type->depth + 1);
    if (declared.depth > MAX_TEMPLATE_DEPTH) return DXFILEERR_BADOBJECT;
  } else {
    return DXFILEERR_PARSEERROR;
  }

  if (FAILED(status = tokens.Next(token))) return status;
  if (token.kind == TokenKind::Name) {
    member.name = token.text;
    if (FAILED(status = tokens.Next(token))) return status;
  } else if (member.isArray) {
    return DXFILEERR_PARSEERROR;
  }
  if (member.isArray) {
    while (token.kind == TokenKind::OpenBracket) {
      ArrayDimension dimension;
      if (FAILED(status = ParseDimension(tokens, declared, dimension))) return status;
      member.dimensions.push_back(dimension);
      if (FAILED(status = tokens.Next(token))) return status;
    }
    if (member.dimensions.empty()) return DXFILEERR_PARSEERROR;
  }
  if (token.kind != TokenKind::Semicolon) return DXFILEERR_PARSEERROR;

  // An array of a template type counts only if that template itself reads values. One fixed
  // dimension of zero empties the whole array, so "array FLOAT m[4][0]" adds no value while
  // "m[4][4]" does.
  const bool elementHoldsValues = member.primitive != Primitive::None || member.type->holdsValues;
  bool holdsValues = elementHoldsValues;
  for (const ArrayDimension& dimension : member.dimensions)
    if (dimension.member < 0 && dimension.size == 0) holdsValues = false;
  // A size taken from another member means that member reads a value already.
  declared.holdsValues = declared.holdsValues || holdsValues;
  declared.members.push_back(std::move(member));
  return S_OK;
}

}  // namespace

// The length check comes first and also keeps the index within both strings.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool Template::AllowsChild(std::string_view typeName) const {
  switch (children) {
    case ChildRule::Open: return true;
    case ChildRule::Closed: return false;
    case ChildRule::Restricted:
      return std::any_of(restrictions.begin(), restrictions.end(),
                         [&](const std::string& allowed) { return EqualNoCase(allowed, typeName); });
  }
  // Reached only if the rule holds a value outside the enumeration.
  return false;
}

const Template* TemplateSet::Find(std::string_view name) const {
  const auto found = byName.find(Lowered(name));
  return found == byName.end() ? nullptr : found->second;
}

// A second declaration of a known name is dropped silently, so ParseTemplate still reports success
// for it.
void TemplateSet::Add(std::shared_ptr<const Template> declared) {
  std::string key = Lowered(declared->name);
  if (byName.count(key)) return;
  // The raw pointer must be taken before the next line moves the shared pointer away. It stays
  // good when the vector grows, because the templates themselves do not move.
  byName.emplace(std::move(key), declared.get());
  templates.push_back(std::move(declared));
}

HRESULT ParseTemplate(TokenReader& tokens, TemplateSet& set) {
  auto declared = std::make_shared<Template>();
  Token token;
  HRESULT status = Expect(tokens, TokenKind::Name, token);
  if (FAILED(status)) return status;
  declared->name = token.text;
  if (FAILED(status = Expect(tokens, TokenKind::OpenBrace, token))) return status;
  // The identifier is required by the format, but some writers leave it out.
  if (FAILED(status = tokens.Peek(token))) return status;
  // Peeking leaves any other token in place for the member loop; without an identifier the id
  // stays all zero.
  if (token.kind == TokenKind::Guid) {
    tokens.Next(token);
    declared->id = token.guid;
  }

  for (;;) {
    if (FAILED(status = tokens.Next(token))) return status;
    if (token.kind == TokenKind::CloseBrace) break;
    if (token.kind == TokenKind::OpenBracket) {
      // The rule is still Closed only until a child list has been read, so this refuses a second
      // list.
      if (declared->children != ChildRule::Closed) return DXFILEERR_PARSEERROR;
      if (FAILED(status = ParseRestrictions(tokens, *declared))) return status;
      continue;
    }
    if (declared->children != ChildRule::Closed) return DXFILEERR_PARSEERROR;  // members come first
    if (FAILED(status = ParseMember(tokens, set, *declared, token))) return status;
  }
  // Because the template joins the set only here, a member that names the template being declared
  // is not found, and a template cannot contain itself.
  set.Add(std::move(declared));
  return S_OK;
}

}  // namespace xfile
