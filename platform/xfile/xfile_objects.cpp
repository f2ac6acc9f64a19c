// The reference-counted objects of the mesh-file interface, over a document read whole.

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/xfile/dxfile.h"
#include "platform/xfile/xfile_document.h"

namespace {

using xfile::DataObject;
using xfile::Document;

// Interface and template identifiers share every field but the first, so only the number and its
// base tell them apart. InterfaceId(1) starts with 0x7E1F0101 and StandardTemplateId(1) with
// 0x7E1F0001; a template number of 0x101 or more would run into the interface identifiers.
constexpr GUID InterfaceId(DWORD number) { return GUID{0x7E1F0100u + number, 0x58F1, 0x4D2A, {0x9C, 0x3E, 0x56, 0x45, 0x4C, 0x4D, 0x4F, 0x52}}; }
constexpr GUID StandardTemplateId(DWORD number) { return GUID{0x7E1F0000u + number, 0x58F1, 0x4D2A, {0x9C, 0x3E, 0x56, 0x45, 0x4C, 0x4D, 0x4F, 0x52}}; }

// Reference counting shared by every object of the interface.
template <typename Interface>
class Counted : public Interface {
 public:
  ULONG AddRef() override { return ++references; }
  ULONG Release() override {
    // The count is copied out first because the counter lives inside the object that delete
    // destroys.
    const ULONG left = --references;
    if (left == 0) delete this;
    return left;
  }

 protected:
  // A new object starts with the reference its creator hands to the caller, so the functions that
  // create one return it without calling AddRef.
  ULONG references = 1;
};

// Works in two steps for callers: with a null buffer it reports the size needed, and with a buffer
// it copies the name. The length counts the terminator, so "Cube" needs 5 and an unnamed object
// needs 1.
HRESULT CopyName(const std::string& name, char* buffer, DWORD* length) {
  if (!length) return DXFILEERR_BADVALUE;
  const DWORD needed = static_cast<DWORD>(name.size() + 1);
  if (!buffer) {
    *length = needed;
    return S_OK;
  }
  // A short buffer is refused whole, with no truncated copy, and the length is left as the caller
  // set it. The size must then be asked for again with a null buffer.
  if (*length < needed) return DXFILEERR_BADVALUE;
  std::memcpy(buffer, name.c_str(), needed);
  *length = needed;
  return S_OK;
}

// A view of one data object inside the shared document, holding no copy of the data. The document
// pointer keeps alive everything the view hands out, so pointers from GetData and GetType must not
// be used once the last object holding the document is gone.
class FileData final : public Counted<IDirectXFileData> {
 public:
  FileData(std::shared_ptr<const Document> doc, const DataObject& data) : document(std::move(doc)), object(data) {}

  HRESULT QueryInterface(REFIID iid, void** out) override;
  HRESULT GetName(char* buffer, DWORD* length) override { return CopyName(object.name, buffer, length); }
  HRESULT GetId(GUID* id) override {
    if (!id) return DXFILEERR_BADVALUE;
    *id = object.id;
    return S_OK;
  }
  HRESULT GetData(const char* member, DWORD* size, void** data) override;
  // Hands out the address of the identifier stored in the template, not a copy. Compare the GUID
  // it points to with the TID constants, since the addresses differ.
  HRESULT GetType(const GUID** type) override {
    if (!type) return DXFILEERR_BADVALUE;
    *type = &object.type->id;
    return S_OK;
  }
  HRESULT GetNextObject(IDirectXFileObject** child) override;

 private:
  std::shared_ptr<const Document> document;
  // A plain reference is enough because the object belongs to the document held above, which is
  // const here and so neither moves nor drops its objects.
  const DataObject& object;
  // The position belongs to this view alone, so two views of the same object walk its children
  // independently.
  std::size_t nextChild = 0;
};

// Stands for a child that the file gives only as a reference to another object. It carries the
// name or identifier as written, and the target is looked up when Resolve is called.
class FileDataReference final : public Counted<IDirectXFileDataReference> {
 public:
  FileDataReference(std::shared_ptr<const Document> doc, const xfile::DataChild& reference)
      : document(std::move(doc)), child(reference) {}

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IDirectXFileDataReference || iid == IID_IDirectXFileObject) {
      *out = static_cast<IDirectXFileDataReference*>(this);
      // The pointer handed out counts as a new reference, which the caller must release
      // separately.
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT GetName(char* buffer, DWORD* length) override { return CopyName(child.referenceName, buffer, length); }
  HRESULT GetId(GUID* id) override {
    if (!id) return DXFILEERR_BADVALUE;
    *id = child.referenceId;
    return S_OK;
  }
  HRESULT Resolve(IDirectXFileData** data) override {
    if (!data) return DXFILEERR_BADVALUE;
    *data = nullptr;
    // The name is tried first and the identifier only if the name is empty or not found. The
    // lookup covers the whole document, nested objects included, so a reference may point to an
    // object that stands later in the file.
    const DataObject* target = child.referenceName.empty() ? nullptr : document->FindByName(child.referenceName);
    // The flag is needed because an identifier field that was never filled in still holds a value,
    // and searching for that could match an object that has no identifier of its own.
    if (!target && child.referenceHasId) target = document->FindById(child.referenceId);
    if (!target) return DXFILEERR_NOTFOUND;
    *data = new FileData(document, *target);
    return S_OK;
  }

 private:
  std::shared_ptr<const Document> document;
  const xfile::DataChild& child;
};

// Callers use this to tell the two kinds of child from GetNextObject apart: a FileData refuses the
// reference interface and a FileDataReference refuses the data interface, while both answer to the
// common object interface.
HRESULT FileData::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IDirectXFileData || iid == IID_IDirectXFileObject) {
    *out = static_cast<IDirectXFileData*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// With a null member the whole data block is returned, otherwise the bytes of one member. A member
// recorded at offset 4 with size 12 gives a pointer 4 bytes into the block and a size of 12.
// Nothing is copied.
HRESULT FileData::GetData(const char* member, DWORD* size, void** data) {
  if (!size || !data) return DXFILEERR_BADVALUE;
  // The interface hands out a non-const pointer, but the bytes are those of the shared document,
  // so a write through it shows in every other view of this object.
  auto* bytes = const_cast<unsigned char*>(object.data.data());
  if (!member) {
    *size = static_cast<DWORD>(object.data.size());
    *data = bytes;
    return S_OK;
  }
  // Member names are compared exactly, case included, unlike template names. If two members share
  // a name the first one wins.
  for (const xfile::MemberSpan& span : object.members) {
    if (span.name == member) {
      *size = static_cast<DWORD>(span.size);
      *data = bytes + span.offset;
      return S_OK;
    }
  }
  return DXFILEERR_BADMEMBER;
}

// Returns the children in file order, one per call, and has no way back to the start; a new view
// of the same object begins again at its first child. With two children the third call and all
// later ones return DXFILEERR_NOMOREOBJECTS and a null pointer.
HRESULT FileData::GetNextObject(IDirectXFileObject** out) {
  if (!out) return DXFILEERR_BADVALUE;
  *out = nullptr;
  if (nextChild >= object.children.size()) return DXFILEERR_NOMOREOBJECTS;
  // A child without an object of its own is a reference, and this decides which of the two classes
  // wraps it.
  const xfile::DataChild& child = object.children[nextChild++];
  if (child.object)
    *out = new FileData(document, *child.object);
  else
    *out = new FileDataReference(document, child);
  return S_OK;
}

// Walks the top-level objects of a document that was read completely before this object was made.
// Nested objects are reached from there through FileData::GetNextObject.
class FileEnumObject final : public Counted<IDirectXFileEnumObject> {
 public:
  explicit FileEnumObject(std::shared_ptr<const Document> doc) : document(std::move(doc)) {}

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IDirectXFileEnumObject) {
      *out = static_cast<IDirectXFileEnumObject*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT GetNextDataObject(IDirectXFileData** data) override {
    if (!data) return DXFILEERR_BADVALUE;
    *data = nullptr;
    // The status that ended the reading is reported only after the objects read before it have
    // been handed out. If reading failed after three objects, the first three calls succeed and
    // the fourth returns the error, as does each call after it.
    if (next >= document->objects.size()) return document->ending;
    *data = new FileData(document, *document->objects[next++]);
    return S_OK;
  }

 private:
  std::shared_ptr<const Document> document;
  std::size_t next = 0;
};

// Appends the file to bytes in chunks, so the size need not be known beforehand. A file of 70000
// bytes takes two reads, 65536 and 4464.
HRESULT ReadWholeFile(const char* path, std::vector<unsigned char>& bytes) {
  if (!path) return DXFILEERR_BADVALUE;
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return DXFILEERR_FILENOTFOUND;
  HRESULT status = S_OK;
  unsigned char chunk[65536];
  for (;;) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
    bytes.insert(bytes.end(), chunk, chunk + got);
    // A short read means either the end of the file or an error, and only ferror tells which. A
    // file of exactly 65536 bytes takes a second read that returns 0.
    if (got < sizeof chunk) {
      if (std::ferror(file)) status = DXFILEERR_BADFILE;
      break;
    }
  }
  std::fclose(file);
  return status;
}

// The entry point: it collects templates and turns a file or a memory block into an enumerator.
// Templates must be registered before the files that rely on them are opened, because the reader
// works on a copy of the set.
class DirectXFile final : public Counted<IDirectXFile> {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IDirectXFile) {
      *out = static_cast<IDirectXFile*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }

  HRESULT CreateEnumObject(const void* source, DWORD loadOptions, IDirectXFileEnumObject** enumObject) override {
    if (!enumObject) return DXFILEERR_BADVALUE;
    *enumObject = nullptr;
    // This buffer is freed when the call returns, while the enumerator lives on, so the document
    // must own whatever it keeps from the bytes.
    std::vector<unsigned char> fileBytes;
    const unsigned char* bytes = nullptr;
    std::size_t size = 0;
    if (loadOptions == DXFILELOAD_FROMFILE) {
      // For this option the source is a path as a narrow string; a null path is refused inside
      // ReadWholeFile.
      const HRESULT status = ReadWholeFile(static_cast<const char*>(source), fileBytes);
      if (FAILED(status)) return status;
      bytes = fileBytes.data();
      size = fileBytes.size();
    } else if (loadOptions == DXFILELOAD_FROMMEMORY) {
      const auto* memory = static_cast<const DXFILELOADMEMORY*>(source);
      // A null block is accepted only with a size of zero, which is then treated like an empty
      // file.
      if (!memory || (!memory->lpMemory && memory->dSize)) return DXFILEERR_BADVALUE;
      bytes = static_cast<const unsigned char*>(memory->lpMemory);
      size = memory->dSize;
    } else {
      return DXFILEERR_BADVALUE;
    }
    // An empty vector or an empty memory block may give a null pointer, so the reader gets the
    // address of this byte together with size 0 and never has to handle null.
    static const unsigned char nothing = 0;
    std::shared_ptr<Document> document;
    const HRESULT status = xfile::ReadDocument(bytes ? bytes : &nothing, size, templates, document);
    if (FAILED(status)) return status;
    *enumObject = new FileEnumObject(std::move(document));
    return S_OK;
  }

  // Adds to the set that later CreateEnumObject calls start from. A name that is already
  // registered keeps its first declaration.
  HRESULT RegisterTemplates(const void* data, DWORD size) override {
    if (!data) return DXFILEERR_BADVALUE;
    return xfile::ReadTemplates(static_cast<const unsigned char*>(data), size, templates);
  }

 private:
  xfile::TemplateSet templates;
};

}  // namespace

// The initialisers are constant expressions, so these identifiers have their values before any
// dynamic initialisation runs and may be used from other static constructors.
const GUID IID_IDirectXFile = InterfaceId(1);
const GUID IID_IDirectXFileEnumObject = InterfaceId(2);
const GUID IID_IDirectXFileObject = InterfaceId(3);
const GUID IID_IDirectXFileData = InterfaceId(4);
const GUID IID_IDirectXFileDataReference = InterfaceId(5);

// In the order of the template set; standard_templates.x declares the same identifiers.
const GUID TID_DXFILEHeader = StandardTemplateId(0x01);
const GUID TID_D3DRMVector = StandardTemplateId(0x02);
const GUID TID_D3DRMCoords2d = StandardTemplateId(0x03);
const GUID TID_D3DRMMatrix4x4 = StandardTemplateId(0x04);
const GUID TID_D3DRMColorRGBA = StandardTemplateId(0x05);
const GUID TID_D3DRMColorRGB = StandardTemplateId(0x06);
const GUID TID_D3DRMIndexedColor = StandardTemplateId(0x07);
const GUID TID_D3DRMBoolean = StandardTemplateId(0x08);
const GUID TID_D3DRMBoolean2d = StandardTemplateId(0x09);
const GUID TID_D3DRMMaterialWrap = StandardTemplateId(0x0A);
const GUID TID_D3DRMTextureFilename = StandardTemplateId(0x0B);
const GUID TID_D3DRMMaterial = StandardTemplateId(0x0C);
const GUID TID_D3DRMMeshFace = StandardTemplateId(0x0D);
const GUID TID_D3DRMMeshFaceWraps = StandardTemplateId(0x0E);
const GUID TID_D3DRMMeshTextureCoords = StandardTemplateId(0x0F);
const GUID TID_D3DRMMeshMaterialList = StandardTemplateId(0x10);
const GUID TID_D3DRMMeshNormals = StandardTemplateId(0x11);
const GUID TID_D3DRMMeshVertexColors = StandardTemplateId(0x12);
const GUID TID_D3DRMMesh = StandardTemplateId(0x13);
const GUID TID_D3DRMFrameTransformMatrix = StandardTemplateId(0x14);
const GUID TID_D3DRMFrame = StandardTemplateId(0x15);
const GUID TID_D3DRMFloatKeys = StandardTemplateId(0x16);
const GUID TID_D3DRMTimedFloatKeys = StandardTemplateId(0x17);
const GUID TID_D3DRMAnimationKey = StandardTemplateId(0x18);
const GUID TID_D3DRMAnimationOptions = StandardTemplateId(0x19);
const GUID TID_D3DRMAnimation = StandardTemplateId(0x1A);
const GUID TID_D3DRMAnimationSet = StandardTemplateId(0x1B);
const GUID TID_D3DRMInlineData = StandardTemplateId(0x1C);
const GUID TID_D3DRMUrl = StandardTemplateId(0x1D);
const GUID TID_D3DRMProgressiveMesh = StandardTemplateId(0x1E);
const GUID TID_D3DRMGuid = StandardTemplateId(0x1F);
const GUID TID_D3DRMStringProperty = StandardTemplateId(0x20);
const GUID TID_D3DRMPropertyBag = StandardTemplateId(0x21);
const GUID TID_D3DRMExternalVisual = StandardTemplateId(0x22);
// The highest number in use; it gives a first field of 0x7E1F0023, still below the range of the
// interface identifiers.
const GUID TID_D3DRMRightHanded = StandardTemplateId(0x23);

// Each object made here starts with an empty template set, so templates registered on one are
// unknown to another.
HRESULT DirectXFileCreate(IDirectXFile** file) {
  if (!file) return DXFILEERR_BADVALUE;
  *file = new DirectXFile();
  return S_OK;
}

// Meant for messages: it returns string literals, which the caller must not free, and never
// returns null.
const char* DirectXFileStatusName(HRESULT status) {
  struct Named {
    HRESULT status;
    const char* name;
  };
  static constexpr Named NAMES[] = {
      {S_OK, "S_OK"},
      {E_FAIL, "E_FAIL"},
      {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
      {DXFILEERR_BADOBJECT, "DXFILEERR_BADOBJECT"},
      {DXFILEERR_BADVALUE, "DXFILEERR_BADVALUE"},
      {DXFILEERR_BADTYPE, "DXFILEERR_BADTYPE"},
      {DXFILEERR_NOTFOUND, "DXFILEERR_NOTFOUND"},
      {DXFILEERR_FILENOTFOUND, "DXFILEERR_FILENOTFOUND"},
      {DXFILEERR_BADFILETYPE, "DXFILEERR_BADFILETYPE"},
      {DXFILEERR_BADFILEVERSION, "DXFILEERR_BADFILEVERSION"},
      {DXFILEERR_BADFILEFLOATSIZE, "DXFILEERR_BADFILEFLOATSIZE"},
      {DXFILEERR_BADFILECOMPRESSIONTYPE, "DXFILEERR_BADFILECOMPRESSIONTYPE"},
      {DXFILEERR_BADFILE, "DXFILEERR_BADFILE"},
      {DXFILEERR_PARSEERROR, "DXFILEERR_PARSEERROR"},
      {DXFILEERR_NOTEMPLATE, "DXFILEERR_NOTEMPLATE"},
      {DXFILEERR_BADARRAYSIZE, "DXFILEERR_BADARRAYSIZE"},
      {DXFILEERR_BADDATAREFERENCE, "DXFILEERR_BADDATAREFERENCE"},
      {DXFILEERR_NOMOREOBJECTS, "DXFILEERR_NOMOREOBJECTS"},
      {DXFILEERR_BADMEMBER, "DXFILEERR_BADMEMBER"},
  };
  // A status missing from the table falls through to the general text, as E_POINTER and
  // E_NOINTERFACE from QueryInterface do.
  for (const Named& named : NAMES)
    if (named.status == status) return named.name;
  return "unknown status";
}
