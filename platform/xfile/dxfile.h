#pragma once
// The mesh-file interface: a reader of X files (text and binary encodings, 32- and 64-bit
// floats) that hands out their data objects, names, template types, data and references.

#include "platform/win32/win32_types.h"

class IDirectXFileObject;
class IDirectXFileData;
class IDirectXFileDataReference;
class IDirectXFileEnumObject;

// Load options of CreateEnumObject.
constexpr DWORD DXFILELOAD_FROMFILE = 0x00;
constexpr DWORD DXFILELOAD_FROMMEMORY = 0x02;

// With DXFILELOAD_FROMMEMORY the source is one of these; the bytes must outlive the call only.
struct DXFILELOADMEMORY {
  const void* lpMemory;
  DWORD dSize;
};

constexpr HRESULT MakeDirectXFileError(std::uint32_t code) { return MakeStatus(0x88770000u | code); }

constexpr HRESULT DXFILEERR_BADOBJECT = MakeDirectXFileError(1);
constexpr HRESULT DXFILEERR_BADVALUE = MakeDirectXFileError(2);
constexpr HRESULT DXFILEERR_BADTYPE = MakeDirectXFileError(3);
constexpr HRESULT DXFILEERR_NOTFOUND = MakeDirectXFileError(4);
constexpr HRESULT DXFILEERR_FILENOTFOUND = MakeDirectXFileError(5);
constexpr HRESULT DXFILEERR_BADFILETYPE = MakeDirectXFileError(6);
constexpr HRESULT DXFILEERR_BADFILEVERSION = MakeDirectXFileError(7);
constexpr HRESULT DXFILEERR_BADFILEFLOATSIZE = MakeDirectXFileError(8);
constexpr HRESULT DXFILEERR_BADFILECOMPRESSIONTYPE = MakeDirectXFileError(9);
constexpr HRESULT DXFILEERR_BADFILE = MakeDirectXFileError(10);
constexpr HRESULT DXFILEERR_PARSEERROR = MakeDirectXFileError(11);
constexpr HRESULT DXFILEERR_NOTEMPLATE = MakeDirectXFileError(12);
constexpr HRESULT DXFILEERR_BADARRAYSIZE = MakeDirectXFileError(13);
constexpr HRESULT DXFILEERR_BADDATAREFERENCE = MakeDirectXFileError(14);
constexpr HRESULT DXFILEERR_NOMOREOBJECTS = MakeDirectXFileError(15);
constexpr HRESULT DXFILEERR_BADMEMBER = MakeDirectXFileError(16);

// A short readable name of a status this interface returns ("DXFILEERR_PARSEERROR", "S_OK", ...).
const char* DirectXFileStatusName(HRESULT status);

// Interface identifiers for QueryInterface.
extern const GUID IID_IDirectXFile;
extern const GUID IID_IDirectXFileEnumObject;
extern const GUID IID_IDirectXFileObject;
extern const GUID IID_IDirectXFileData;
extern const GUID IID_IDirectXFileDataReference;

// Identifiers of the standard templates, as assigned by D3DRM_XTEMPLATES.
extern const GUID TID_DXFILEHeader;
extern const GUID TID_D3DRMVector;
extern const GUID TID_D3DRMCoords2d;
extern const GUID TID_D3DRMMatrix4x4;
extern const GUID TID_D3DRMColorRGBA;
extern const GUID TID_D3DRMColorRGB;
extern const GUID TID_D3DRMIndexedColor;
extern const GUID TID_D3DRMBoolean;
extern const GUID TID_D3DRMBoolean2d;
extern const GUID TID_D3DRMMaterialWrap;
extern const GUID TID_D3DRMTextureFilename;
extern const GUID TID_D3DRMMaterial;
extern const GUID TID_D3DRMMeshFace;
extern const GUID TID_D3DRMMeshFaceWraps;
extern const GUID TID_D3DRMMeshTextureCoords;
extern const GUID TID_D3DRMMeshMaterialList;
extern const GUID TID_D3DRMMeshNormals;
extern const GUID TID_D3DRMMeshVertexColors;
extern const GUID TID_D3DRMMesh;
extern const GUID TID_D3DRMFrameTransformMatrix;
extern const GUID TID_D3DRMFrame;
extern const GUID TID_D3DRMFloatKeys;
extern const GUID TID_D3DRMTimedFloatKeys;
extern const GUID TID_D3DRMAnimationKey;
extern const GUID TID_D3DRMAnimationOptions;
extern const GUID TID_D3DRMAnimation;
extern const GUID TID_D3DRMAnimationSet;
extern const GUID TID_D3DRMInlineData;
extern const GUID TID_D3DRMUrl;
extern const GUID TID_D3DRMProgressiveMesh;
extern const GUID TID_D3DRMGuid;
extern const GUID TID_D3DRMStringProperty;
extern const GUID TID_D3DRMPropertyBag;
extern const GUID TID_D3DRMExternalVisual;
extern const GUID TID_D3DRMRightHanded;

// The standard template set: an X file in the binary encoding with 64-bit floats that declares
// the 35 templates above, for RegisterTemplates.
extern const unsigned char D3DRM_XTEMPLATES[];
extern const DWORD D3DRM_XTEMPLATE_BYTES;

class IDirectXFile : public IUnknown {
 public:
  // source: a path (DXFILELOAD_FROMFILE) or a DXFILELOADMEMORY (DXFILELOAD_FROMMEMORY). Fails with
  // DXFILEERR_FILENOTFOUND, DXFILEERR_BADFILE* for a header this reader does not take, or
  // DXFILEERR_PARSEERROR and friends when the templates of the file cannot be read.
  virtual HRESULT CreateEnumObject(const void* source, DWORD loadOptions, IDirectXFileEnumObject** enumObject) = 0;
  // data: an X file holding template declarations only.
  virtual HRESULT RegisterTemplates(const void* data, DWORD size) = 0;
};

class IDirectXFileEnumObject : public IUnknown {
 public:
  // The next top-level data object in file order; DXFILEERR_NOMOREOBJECTS after the last, or the
  // error that stopped reading the file.
  virtual HRESULT GetNextDataObject(IDirectXFileData** data) = 0;
};

class IDirectXFileObject : public IUnknown {
 public:
  // length: in, the buffer's size; out, the name's length with its terminator. A null buffer asks
  // for the length. An unnamed object has the empty name.
  virtual HRESULT GetName(char* buffer, DWORD* length) = 0;
  virtual HRESULT GetId(GUID* id) = 0;
};

class IDirectXFileData : public IDirectXFileObject {
 public:
  // The object's data in its template's layout, members packed without padding: integers of
  // their declared size (DWORD 32 bits), FLOAT 32 bits whatever the file's float size, DOUBLE
  // 64 bits, strings as a pointer to a terminated string. A null member gives the whole object;
  // otherwise the named member of the template. The data lives as long as the object.
  virtual HRESULT GetData(const char* member, DWORD* size, void** data) = 0;
  virtual HRESULT GetType(const GUID** type) = 0;
  // The next child: a data object or a data reference (ask with QueryInterface).
  virtual HRESULT GetNextObject(IDirectXFileObject** child) = 0;
};

class IDirectXFileDataReference : public IDirectXFileObject {
 public:
  virtual HRESULT Resolve(IDirectXFileData** data) = 0;
};

HRESULT DirectXFileCreate(IDirectXFile** file);
