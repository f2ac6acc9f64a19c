#pragma once
// A whole X file read into memory: its templates and its tree of data objects, each with its
// data laid out by its template.

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/xfile/xfile_templates.h"

namespace xfile {

struct DataObject;

struct DataChild {
  std::unique_ptr<DataObject> object;  // null for a reference
  std::string referenceName;
  GUID referenceId{};
  bool referenceHasId = false;
};

struct MemberSpan {
  std::string_view name;  // the template member's name
  std::size_t offset = 0;
  std::size_t size = 0;
};

struct DataObject {
  const Template* type = nullptr;
  std::string name;
  GUID id{};
  std::vector<unsigned char> data;
  std::vector<MemberSpan> members;
  std::deque<std::string> strings;  // what the string pointers in data point to
  std::vector<DataChild> children;
};

struct Document {
  TemplateSet templates;
  std::vector<std::unique_ptr<DataObject>> objects;  // top level, in file order
  // How reading ended: DXFILEERR_NOMOREOBJECTS after the last object, or the error that stopped
  // it (the objects read before it are kept).
  HRESULT ending = S_OK;

  // The first object in file order, nested ones included, with that name or identifier.
  const DataObject* FindByName(std::string_view name) const;
  const DataObject* FindById(const GUID& id) const;

  static std::string IdKey(const GUID& id);
  std::unordered_map<std::string, const DataObject*> byName;
  std::unordered_map<std::string, const DataObject*> byId;
};

// Reads the whole file. Templates of the file are added to a copy of `known`. Fails only for a
// header it does not take; later errors end the object list (Document::ending).
HRESULT ReadDocument(const unsigned char* data, std::size_t size, const TemplateSet& known,
                     std::shared_ptr<Document>& document);

// Reads a file of template declarations only into `set`.
HRESULT ReadTemplates(const unsigned char* data, std::size_t size, TemplateSet& set);

}  // namespace xfile
