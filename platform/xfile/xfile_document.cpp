/*
 * Turns the bytes of an X file into a tree of data objects, their values packed in template
 * layout, and indexes them by name and identifier. ReadDocument checks the header, then works
 * through the tokens: a template declaration extends the document's own template set, and a name
 * starts an object that DataReader reads, members first and children after. A template must
 * therefore be known before the objects that use it. A failure after the header keeps the objects
 * already finished and is recorded in the document's ending. ReadTemplates runs a similar loop for
 * declarations alone.
 */
#include "platform/xfile/xfile_document.h"

#include <cstring>

#include "platform/xfile/dxfile.h"

namespace xfile {

namespace {

// Objects nested deeper than this are refused, so reading (and everything that walks the tree
// later) cannot run out of stack.
constexpr int MAX_OBJECT_DEPTH = 128;

bool IsSeparator(TokenKind kind) { return kind == TokenKind::Comma || kind == TokenKind::Semicolon; }

// The partly used binary list is state shared by the Read functions, because one list can feed
// several members, even across nested templates. A list of 3, 7, 8, 9 gives a count member the
// value 3 and then fills the three elements of the array it sizes.
class DataReader {
 public:
  DataReader(TokenReader& tokenReader, Document& doc) : tokens(tokenReader), document(doc) {}

  // Reads a data object whose template name is in `typeToken`. `object` stays null when the
  // template is unknown: such objects are skipped whole.
  HRESULT ReadObject(const Token& typeToken, std::unique_ptr<DataObject>& object, int depth);

 private:
  HRESULT ReadInteger(std::uint32_t& value);
  HRESULT ReadFloat(double& value);
  HRESULT ReadString(std::string_view& value);
  HRESULT NextValueToken(Token& token);

  HRESULT ReadMembers(const Template& type, DataObject& object, bool topLevel);
  HRESULT ReadValue(Primitive primitive, DataObject& object, std::uint32_t* integer);
  HRESULT ReadChildren(DataObject& object, int depth);
  HRESULT ReadReference(DataChild& child);
  HRESULT SkipObject();

  TokenReader& tokens;
  Document& document;
  // What is left of the binary list the values are being taken from.
  TokenKind listKind = TokenKind::End;
  std::uint32_t listLeft = 0;
  const unsigned char* listItem = nullptr;
};

// The offset is taken before resize, which may move the buffer. memcpy is needed because packed
// members can land on unaligned offsets.
template <typename T>
void Append(std::vector<unsigned char>& data, T value) {
  const std::size_t at = data.size();
  data.resize(at + sizeof(T));
  std::memcpy(data.data() + at, &value, sizeof(T));
}

// Separators are dropped without checking their number or place, so "1;2;;" and "1,2;" give the
// same values. The end of input comes back as S_OK with kind End, which the callers reject by
// kind.
HRESULT DataReader::NextValueToken(Token& token) {
  for (;;) {
    const HRESULT status = tokens.Next(token);
    if (FAILED(status)) return status;
    if (!IsSeparator(token.kind)) return S_OK;
  }
}

HRESULT DataReader::ReadInteger(std::uint32_t& value) {
  // This loops because a list with a count of 0 supplies no value, and the next token must then be
  // tried.
  while (listLeft == 0) {
    Token token;
    const HRESULT status = NextValueToken(token);
    if (FAILED(status)) return status;
    if (token.kind == TokenKind::Integer) {
      value = static_cast<std::uint32_t>(token.integer);
      return S_OK;
    }
    if (token.kind != TokenKind::IntegerList) return DXFILEERR_PARSEERROR;
    listKind = token.kind;
    listLeft = token.count;
    listItem = token.items;
  }
  // A float list that still holds values is not converted to integers; the file and the template
  // disagree here.
  if (listKind != TokenKind::IntegerList) return DXFILEERR_BADVALUE;
  value = LoadUint32(listItem);
  listItem += 4;
  --listLeft;
  return S_OK;
}

HRESULT DataReader::ReadFloat(double& value) {
  while (listLeft == 0) {
    Token token;
    const HRESULT status = NextValueToken(token);
    if (FAILED(status)) return status;
    if (token.kind == TokenKind::Integer || token.kind == TokenKind::Number) {
      value = token.number;
      return S_OK;
    }
    if (token.kind != TokenKind::FloatList && token.kind != TokenKind::IntegerList) return DXFILEERR_PARSEERROR;
    listKind = token.kind;
    listLeft = token.count;
    listItem = token.items;
  }
  // Integers are accepted where floats are expected. They are taken as signed, so the item
  // 0xFFFFFFFF becomes -1.0.
  if (listKind == TokenKind::IntegerList) {
    value = static_cast<std::int32_t>(LoadUint32(listItem));
    listItem += 4;
  } else if (tokens.Header().floatBits == 64) {
    std::memcpy(&value, listItem, 8);
    listItem += 8;
  } else {
    float single;
    std::memcpy(&single, listItem, 4);
    value = single;
    listItem += 4;
  }
  --listLeft;
  return S_OK;
}

HRESULT DataReader::ReadString(std::string_view& value) {
  // Strings come as single tokens, so values still waiting in a list mean the data does not follow
  // the template.
  if (listLeft != 0) return DXFILEERR_BADVALUE;
  Token token;
  const HRESULT status = NextValueToken(token);
  if (FAILED(status)) return status;
  if (token.kind != TokenKind::String) return DXFILEERR_PARSEERROR;
  value = token.text;
  return S_OK;
}

HRESULT DataReader::ReadValue(Primitive primitive, DataObject& object, std::uint32_t* integer) {
  HRESULT status = S_OK;
  std::uint32_t whole = 0;
  double real = 0.0;
  std::string_view text;
  switch (primitive) {
    case Primitive::Float:
      if (FAILED(status = ReadFloat(real))) return status;
      Append(object.data, static_cast<float>(real));
      return S_OK;
    case Primitive::Double:
      if (FAILED(status = ReadFloat(real))) return status;
      Append(object.data, real);
      return S_OK;
    case Primitive::String: {
      if (FAILED(status = ReadString(text))) return status;
      // The packed data holds a pointer, so the text is first copied into the object. Elements of
      // strings must stay in place as more are added, or the pointers stored earlier would dangle.
      const char* stored = object.strings.emplace_back(text).c_str();
      Append(object.data, stored);
      return S_OK;
    }
    default: break;
  }
  if (FAILED(status = ReadInteger(whole))) return status;
  // The caller gets all 32 bits for use as an array size, while storage below keeps just the low
  // bits: 0x12345 in a Word member is stored as 0x2345.
  if (integer) *integer = whole;
  switch (primitive) {
    case Primitive::Word:
    case Primitive::Sword: Append(object.data, static_cast<std::uint16_t>(whole)); break;
    case Primitive::Char:
    case Primitive::Uchar: Append(object.data, static_cast<std::uint8_t>(whole)); break;
    default: Append(object.data, whole); break;
  }
  return S_OK;
}

// Nested templates recurse into the same flat buffer, so their values lie in line with those of
// the enclosing template. Each call has its own integers, so an array size refers to a member of
// the same template, which must come before the array.
HRESULT DataReader::ReadMembers(const Template& type, DataObject& object, bool topLevel) {
  // Values of the integer members read so far, for array sizes that name them.
  std::vector<std::uint32_t> integers(type.members.size(), 0);
  for (std::size_t index = 0; index < type.members.size(); ++index) {
    const TemplateMember& member = type.members[index];
    const std::size_t start = object.data.size();
    HRESULT status = S_OK;
    if (!member.isArray) {
      // A template that reads no value adds nothing; nested in itself it could be visited
      // exponentially often.
      if (member.type && member.type->holdsValues)
        status = ReadMembers(*member.type, object, false);
      else if (!member.type)
        status = ReadValue(member.primitive, object, &integers[index]);
      if (FAILED(status)) return status;
    } else {
      std::uint64_t count = 1;
      // Every element reads at least one value, and every value takes at least one byte of
      // input (or is left in the current list), so a larger count is a lie of the file.
      const std::uint64_t limit = static_cast<std::uint64_t>(tokens.Remaining()) + listLeft;
      // Dividing before multiplying keeps the product from overflowing. With a limit of 100 and
      // dimensions 20 and 6, count becomes 20, then 20 > 100 / 6 = 16 sets it to 101, which is
      // refused below. A size of 0 makes the array empty.
      for (const ArrayDimension& dimension : member.dimensions) {
        const std::uint64_t size =
            dimension.member >= 0 ? integers[static_cast<std::size_t>(dimension.member)] : dimension.size;
        if (size != 0 && count > limit / size) {
          count = limit + 1;
          break;
        }
        count *= size;
      }
      const bool holdsValues = member.type == nullptr || member.type->holdsValues;
      if (holdsValues && count > limit) return DXFILEERR_BADARRAYSIZE;
      // Elements without values use up no input, so the limit cannot bound them; a huge count from
      // the file would loop for nothing.
      if (!holdsValues) count = 0;
      for (std::uint64_t element = 0; element < count; ++element) {
        status = member.type ? ReadMembers(*member.type, object, false) : ReadValue(member.primitive, object, nullptr);
        if (FAILED(status)) return status;
      }
    }
    // Spans are offsets, not pointers, because data may still move as it grows. A DWORD followed
    // by three floats gives spans (0, 4) and (4, 12).
    if (topLevel) object.members.push_back(MemberSpan{member.name, start, object.data.size() - start});
  }
  return S_OK;
}

// Starts after the opening brace and accepts a name, an identifier, or both in that order. The
// target is not looked up here, so it may come later in the file.
HRESULT DataReader::ReadReference(DataChild& child) {
  Token token;
  HRESULT status = tokens.Next(token);
  if (FAILED(status)) return status;
  if (token.kind == TokenKind::Name) {
    child.referenceName = token.text;
    if (FAILED(status = tokens.Next(token))) return status;
  }
  if (token.kind == TokenKind::Guid) {
    child.referenceId = token.guid;
    child.referenceHasId = true;
    if (FAILED(status = tokens.Next(token))) return status;
  }
  if (token.kind != TokenKind::CloseBrace) return DXFILEERR_PARSEERROR;
  if (child.referenceName.empty() && !child.referenceHasId) return DXFILEERR_BADDATAREFERENCE;
  return S_OK;
}

// Runs until the object's own closing brace, which it consumes. End of input before that brace is
// a parse error.
HRESULT DataReader::ReadChildren(DataObject& object, int depth) {
  for (;;) {
    Token token;
    HRESULT status = NextValueToken(token);
    if (FAILED(status)) return status;
    if (token.kind == TokenKind::CloseBrace) return S_OK;
    DataChild child;
    if (token.kind == TokenKind::OpenBrace) {
      if (FAILED(status = ReadReference(child))) return status;
      // The target's type is not known yet, so a reference is refused only when the template takes
      // no children; other rules are not checked against it.
      if (object.type->children == ChildRule::Closed) return DXFILEERR_BADOBJECT;
    } else if (token.kind == TokenKind::Name) {
      if (FAILED(status = ReadObject(token, child.object, depth + 1))) return status;
      // An object of an unknown template was skipped, so it leaves no child and is not held to the
      // child rule.
      if (!child.object) continue;
      if (!object.type->AllowsChild(child.object->type->name)) return DXFILEERR_BADOBJECT;
    } else {
      return DXFILEERR_PARSEERROR;
    }
    object.children.push_back(std::move(child));
  }
}

// Counts braces instead of recursing, so nesting inside a skipped object uses no stack and is not
// subject to the depth limit.
HRESULT DataReader::SkipObject() {
  Token token;
  HRESULT status = tokens.Next(token);
  if (FAILED(status)) return status;
  if (token.kind == TokenKind::Name && FAILED(status = tokens.Next(token))) return status;
  if (token.kind != TokenKind::OpenBrace) return DXFILEERR_PARSEERROR;
  for (std::size_t open = 1; open > 0;) {
    if (FAILED(status = tokens.Next(token))) return status;
    if (token.kind == TokenKind::End) return DXFILEERR_PARSEERROR;
    if (token.kind == TokenKind::OpenBrace) ++open;
    if (token.kind == TokenKind::CloseBrace) --open;
  }
  return S_OK;
}

HRESULT DataReader::ReadObject(const Token& typeToken, std::unique_ptr<DataObject>& object, int depth) {
  if (depth > MAX_OBJECT_DEPTH) return DXFILEERR_BADOBJECT;
  // The object keeps this pointer, so templates must stay in place in the set while later
  // declarations are added.
  const Template* type = document.templates.Find(typeToken.text);
  // Writers put objects of templates they never declare into files (skinning, animation
  // timing); they mean nothing here.
  if (!type) return SkipObject();

  auto read = std::make_unique<DataObject>();
  read->type = type;
  Token token;
  HRESULT status = tokens.Next(token);
  if (FAILED(status)) return status;
  if (token.kind == TokenKind::Name) {
    read->name = token.text;
    if (FAILED(status = tokens.Next(token))) return status;
  }
  if (token.kind != TokenKind::OpenBrace) return DXFILEERR_PARSEERROR;
  // The identifier is optional, so the token is only peeked at: if it is something else, it is the
  // first value or child and must be left for the readers below.
  if (FAILED(status = tokens.Peek(token))) return status;
  if (token.kind == TokenKind::Guid) {
    tokens.Next(token);
    read->id = token.guid;
  }

  listLeft = 0;
  if (FAILED(status = ReadMembers(*type, *read, true))) return status;
  if (listLeft != 0) return DXFILEERR_BADVALUE;  // more values than the template has members
  if (FAILED(status = ReadChildren(*read, depth))) return status;
  // The caller's pointer is set only after members and children have succeeded, so a failed object
  // is dropped whole.
  object = std::move(read);
  return S_OK;
}

// The first object of each name and of each identifier, in file order.
void IndexObjects(Document& document, const DataObject& object) {
  // Unnamed objects are left out, so looking up an empty name finds nothing. A parent is entered
  // before its children.
  if (!object.name.empty()) document.byName.emplace(object.name, &object);
  if (!(object.id == GUID{})) document.byId.emplace(Document::IdKey(object.id), &object);
  for (const DataChild& child : object.children)
    if (child.object) IndexObjects(document, *child.object);
}

HRESULT CheckHeader(const unsigned char* data, std::size_t size, FileHeader& header) {
  if (!data) return DXFILEERR_BADVALUE;
  return ReadFileHeader(data, size, header);
}

}  // namespace

const DataObject* Document::FindByName(std::string_view name) const {
  const auto found = byName.find(std::string(name));
  return found == byName.end() ? nullptr : found->second;
}

const DataObject* Document::FindById(const GUID& id) const {
  const auto found = byId.find(IdKey(id));
  return found == byId.end() ? nullptr : found->second;
}

// The raw bytes serve as the key, zero bytes included, since the string is built with an explicit
// length. Indexing and lookup must both use this form.
std::string Document::IdKey(const GUID& id) {
  std::string key(sizeof(GUID), '\0');
  std::memcpy(key.data(), &id, sizeof(GUID));
  return key;
}

// Returns a failure only for a bad header, leaving document untouched. Otherwise it returns S_OK
// even if reading stopped early, so callers must look at ending to tell a complete file from a
// broken one.
HRESULT ReadDocument(const unsigned char* data, std::size_t size, const TemplateSet& known,
                     std::shared_ptr<Document>& document) {
  FileHeader header;
  const HRESULT headerStatus = CheckHeader(data, size, header);
  if (FAILED(headerStatus)) return headerStatus;

  auto read = std::make_shared<Document>();
  read->templates = known;
  // The header check must come first: with fewer than FILE_HEADER_SIZE bytes this subtraction
  // would wrap around.
  TokenReader tokens(data + FILE_HEADER_SIZE, size - FILE_HEADER_SIZE, header);
  DataReader reader(tokens, *read);
  HRESULT status = S_OK;
  for (;;) {
    Token token;
    if (FAILED(status = tokens.Next(token))) break;
    if (token.kind == TokenKind::End) {
      status = DXFILEERR_NOMOREOBJECTS;
      break;
    }
    if (token.kind == TokenKind::Template) {
      if (FAILED(status = ParseTemplate(tokens, read->templates))) break;
    } else if (token.kind == TokenKind::Name) {
      std::unique_ptr<DataObject> object;
      if (FAILED(status = reader.ReadObject(token, object, 1))) break;
      if (object) read->objects.push_back(std::move(object));
    } else if (!IsSeparator(token.kind)) {
      status = DXFILEERR_PARSEERROR;
      break;
    }
  }
  read->ending = status;
  // Indexing waits until reading has stopped, so the maps never point at an object that failed and
  // was destroyed.
  for (const auto& object : read->objects) IndexObjects(*read, *object);
  document = std::move(read);
  return S_OK;
}

// Works on a copy and replaces set at the end, so an error in a later declaration does not leave
// the earlier ones registered. Input with no declarations succeeds and adds nothing.
HRESULT ReadTemplates(const unsigned char* data, std::size_t size, TemplateSet& set) {
  FileHeader header;
  HRESULT status = CheckHeader(data, size, header);
  if (FAILED(status)) return status;
  TemplateSet extended = set;
  TokenReader tokens(data + FILE_HEADER_SIZE, size - FILE_HEADER_SIZE, header);
  for (;;) {
    Token token;
    if (FAILED(status = tokens.Next(token))) return status;
    if (token.kind == TokenKind::End) break;
    if (token.kind != TokenKind::Template) return DXFILEERR_PARSEERROR;
    if (FAILED(status = ParseTemplate(tokens, extended))) return status;
  }
  set = std::move(extended);
  return S_OK;
}

}  // namespace xfile
