/*
 * Builds the catalogue of Direct3D devices from invented display drivers and checks which devices
 * and modes survive, in what order, and which device becomes the default. The order of calls
 * matters: the catalogue is cleared, the drivers are installed, BuildDeviceCatalog fills the
 * table, and after that it can be listed or asked for a default. The helpers below assemble
 * drivers with sensible defaults, so each test spells out just the part it is about. Catalogue and
 * driver list are global state, which the fixture resets after each test.
 */
#include "setup/device_catalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/d3d/direct3d.h"
#include "platform/ddraw/display_drivers.h"

namespace {

// The hardware flag is set independently of the GUID, and both render depths are on unless a test
// narrows them.
Direct3DDeviceEntry Device(const char* name, const GUID& guid, bool hardware, DWORD renderDepths = DDBD_16 | DDBD_32) {
  Direct3DDeviceEntry entry;
  entry.description = std::string(name) + " description";
  entry.name = name;
  entry.caps = D3DDEVICEDESC7{};
  entry.caps.deviceGUID = guid;
  entry.caps.dwDevCaps = hardware ? D3DDEVCAPS_HWRASTERIZATION : 0;
  entry.caps.dwDeviceRenderBitDepth = renderDepths;
  return entry;
}

std::vector<DisplayModeEntry> Modes(std::initializer_list<DisplayModeEntry> modes) { return modes; }

// The default modes are deliberately out of order and include one of 8 bits, so that sorting and
// filtering both leave a visible trace.
DisplayDriverEntry Primary(std::vector<Direct3DDeviceEntry> devices,
                           std::vector<DisplayModeEntry> modes = Modes({{1024, 768, 16}, {640, 480, 32}, {640, 480, 16},
                                                                        {800, 600, 8}, {1024, 768, 32}})) {
  DisplayDriverEntry driver;
  driver.description = "Primary Display Driver";
  driver.name = "display";
  driver.modes = std::move(modes);
  driver.devices = std::move(devices);
  return driver;
}

// Starts from a primary driver and changes what sets a secondary one apart: it carries a GUID of
// its own and cannot render in a window. It keeps the same default modes.
DisplayDriverEntry Secondary(const char* description, std::vector<Direct3DDeviceEntry> devices) {
  DisplayDriverEntry driver = Primary(std::move(devices));
  driver.primary = false;
  driver.guid = GUID{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  driver.description = description;
  driver.canRenderWindowed = false;
  return driver;
}

// Copies the entries, so the size and the bounds can be checked with the vector's own means.
std::vector<DeviceInfo> Catalogue() {
  DeviceInfo* first = nullptr;
  DWORD count = 0;
  GetCatalogDevices(&first, &count);
  return std::vector<DeviceInfo>(first, first + count);
}

std::string ModeText(const ModeInfo& mode) {
  return std::to_string(mode.dwWidth) + "x" + std::to_string(mode.dwHeight) + "x" +
         std::to_string(mode.ddpfPixelFormat.dwRGBBitCount);
}

std::vector<std::string> ModeTexts(const DeviceInfo& device) {
  std::vector<std::string> texts;
  for (DWORD i = 0; i < device.modeCount; ++i) texts.push_back(ModeText(device.modes[i]));
  return texts;
}

// A failure code from the confirm callback keeps the device out of the catalogue, and S_OK lets it
// in. This one turns away whatever has the hardware rasterization bit.
HRESULT RejectHardware(DDCAPS*, D3DDEVICEDESC7* device) {
  return (device->dwDevCaps & D3DDEVCAPS_HWRASTERIZATION) ? E_FAIL : S_OK;
}
HRESULT RejectAll(DDCAPS*, D3DDEVICEDESC7*) { return E_FAIL; }

class DeviceCatalogTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ClearDeviceCatalog();
    ResetDisplayDrivers();
  }
  // Clears first because some tests build several times, and each build has to start from an empty
  // table.
  HRESULT Build(std::vector<DisplayDriverEntry> drivers, DeviceConfirmCallback confirm = nullptr) {
    ClearDeviceCatalog();
    SetDisplayDrivers(std::move(drivers));
    return BuildDeviceCatalog(confirm);
  }
};

TEST_F(DeviceCatalogTest, TheMachinesOwnSoftwareDeviceIsTheDefault) {
  ClearDeviceCatalog();
  ResetDisplayDrivers();
  ASSERT_EQ(BuildDeviceCatalog(nullptr), S_OK);
  DeviceInfo* chosen = nullptr;
  ASSERT_EQ(PickDefaultDevice(&chosen, 0), S_OK);
  EXPECT_EQ(*chosen->deviceGuid, IID_IDirect3DRGBDevice);
  // A null driver GUID stands for the primary display driver.
  EXPECT_EQ(chosen->driverGuid, nullptr);
  EXPECT_EQ(chosen->windowed, 1u);
  EXPECT_EQ(ModeText(chosen->fullScreenMode), "1024x768x16");
}

TEST_F(DeviceCatalogTest, AHardwareTnLDeviceIsPreferredWithTheUsualMode) {
  // The preferred device is listed last, so picking the first entry or the first hardware device
  // would fail the test.
  ASSERT_EQ(Build({Primary({Device("Software", IID_IDirect3DRGBDevice, false),
                            Device("HAL", IID_IDirect3DHALDevice, true),
                            Device("T&L HAL", IID_IDirect3DTnLHalDevice, true)})}),
            S_OK);
  const std::vector<DeviceInfo> devices = Catalogue();
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_STREQ(devices[1].name, "HAL");
  EXPECT_NE(devices[1].isHardware, 0u);
  EXPECT_EQ(devices[0].isHardware, 0u);
  // Sorted by width, height, then depth; never 8 bits.
  EXPECT_EQ(ModeTexts(devices[0]), (std::vector<std::string>{"640x480x16", "640x480x32", "1024x768x16", "1024x768x32"}));
  // The index counts in the sorted and filtered list. Of the five modes the 8-bit one drops out,
  // and 1024x768x16 comes third among the remaining four, hence 2.
  EXPECT_EQ(devices[0].modeIndex, 2u);

  DeviceInfo* chosen = nullptr;
  ASSERT_EQ(PickDefaultDevice(&chosen, 0), S_OK);
  EXPECT_STREQ(chosen->name, "T&L HAL");
  EXPECT_EQ(chosen->windowed, 1u);
  EXPECT_EQ(ModeText(chosen->fullScreenMode), "1024x768x16");
  // Passes over both hardware devices, although one of them has just been the default.
  ASSERT_EQ(PickDefaultDevice(&chosen, PICK_SOFTWARE_ONLY), S_OK);
  EXPECT_STREQ(chosen->name, "Software");
}

TEST_F(DeviceCatalogTest, ASecondaryAdapterKeepsItsHardwareDevicesOnly) {
  ASSERT_EQ(Build({Primary({Device("Software", IID_IDirect3DRGBDevice, false)}),
                   Secondary("3D Accelerator Card With A Very Long Descriptive Name", 
                             {Device("HAL", IID_IDirect3DHALDevice, true), Device("RGB", IID_IDirect3DRGBDevice, false)})}),
            S_OK);
  const std::vector<DeviceInfo> devices = Catalogue();
  // Three devices go in and two come out: the secondary adapter loses its RGB device, while the
  // primary one keeps its software device.
  ASSERT_EQ(devices.size(), 2u);
  // On a secondary adapter the entry is named after the driver's description, not after the
  // device, which would have been "HAL".
  EXPECT_STREQ(devices[1].name, "3D Accelerator Card With A Very Long D");  // cut at 38
  EXPECT_EQ(std::string(devices[1].name).size(), 38u);
  EXPECT_NE(devices[1].driverGuid, nullptr);
  EXPECT_EQ(devices[1].canRenderWindowed, 0u);
  EXPECT_EQ(devices[1].windowed, 0u);

  DeviceInfo* chosen = nullptr;
  ASSERT_EQ(PickDefaultDevice(&chosen, 0), S_OK);
  EXPECT_STREQ(chosen->name, "Software");  // a secondary adapter is never the default
}

TEST_F(DeviceCatalogTest, ModesFollowTheDevicesRenderDepths) {
  ASSERT_EQ(Build({Primary({Device("Sixteen only", IID_IDirect3DRGBDevice, false, DDBD_16)},
                           Modes({{800, 600, 32}, {640, 480, 16}, {800, 600, 16, true}}))}),
            S_OK);
  const DeviceInfo device = Catalogue().at(0);
  // 800x600x32 is dropped because this device renders to 16 bits only. The stereo mode stays in
  // the list like any other and also sets canStereo for the whole device.
  EXPECT_EQ(ModeTexts(device), (std::vector<std::string>{"640x480x16", "800x600x16"}));
  EXPECT_EQ(device.canStereo, 1u);
  // No 1024 x 768 x 16: no mode is chosen, and the first is the one the index names.
  EXPECT_EQ(device.fullScreenMode.dwWidth, 0u);
  EXPECT_EQ(device.modeIndex, 0u);
}

TEST_F(DeviceCatalogTest, FailuresSayWhetherAnythingWasThere) {
  // An adapter without devices is reported differently from one whose devices were all turned
  // away, be it by the callback or because 8-bit modes leave nothing to render to.
  EXPECT_EQ(Build({Primary({})}), ENUM_NO_DEVICE_REPORTED);
  EXPECT_EQ(Build({Primary({Device("Software", IID_IDirect3DRGBDevice, false)})}, RejectAll), ENUM_NO_DEVICE_USABLE);
  EXPECT_EQ(Build({Primary({Device("Software", IID_IDirect3DRGBDevice, false)}, Modes({{640, 480, 8}}))}),
            ENUM_NO_DEVICE_USABLE);

  ASSERT_EQ(Build({Primary({Device("HAL", IID_IDirect3DHALDevice, true)})}), S_OK);
  // A made-up address that is compared but not followed. It shows that a pick that finds nothing
  // leaves the caller's pointer as it was.
  DeviceInfo* chosen = reinterpret_cast<DeviceInfo*>(0x1234);
  EXPECT_EQ(PickDefaultDevice(&chosen, PICK_SOFTWARE_ONLY), ENUM_NO_DEFAULT_DEVICE);
  EXPECT_EQ(chosen, reinterpret_cast<DeviceInfo*>(0x1234));
  EXPECT_EQ(PickDefaultDevice(nullptr, 0), E_INVALIDARG);

  // Turning away one device does not fail the build as long as another remains.
  ASSERT_EQ(Build({Primary({Device("HAL", IID_IDirect3DHALDevice, true), Device("RGB", IID_IDirect3DRGBDevice, false)})},
                  RejectHardware),
            S_OK);
  EXPECT_EQ(Catalogue().size(), 1u);
}

TEST_F(DeviceCatalogTest, TheTableStopsAtTwentyDevices) {
  std::vector<Direct3DDeviceEntry> many;
  // Five more than the table holds. The build still succeeds and keeps the first twenty, numbered
  // from 0, so the last is "Device 19".
  for (int i = 0; i < 25; ++i) many.push_back(Device(("Device " + std::to_string(i)).c_str(), IID_IDirect3DRGBDevice, false));
  ASSERT_EQ(Build({Primary(many)}), S_OK);
  const std::vector<DeviceInfo> devices = Catalogue();
  ASSERT_EQ(devices.size(), 20u);
  EXPECT_STREQ(devices[19].name, "Device 19");
}

TEST(CompareModes, OrdersByWidthHeightThenDepth) {
  // The value-initialised ModeInfo leaves the remaining fields zero, so the three set here are the
  // only differences between two modes.
  auto mode = [](DWORD width, DWORD height, DWORD bits) {
    ModeInfo m{};
    m.dwWidth = width;
    m.dwHeight = height;
    m.ddpfPixelFormat.dwRGBBitCount = bits;
    return m;
  };
  // In the unequal pairs that differ in size, the depth points the other way: 640x480x32 sorts
  // before 800x600x16 because width decides first. Only the sign of the result is checked, not its
  // size.
  EXPECT_LT(CompareModes(mode(640, 480, 32), mode(800, 600, 16)), 0);
  EXPECT_LT(CompareModes(mode(640, 400, 32), mode(640, 480, 16)), 0);
  EXPECT_LT(CompareModes(mode(640, 480, 16), mode(640, 480, 32)), 0);
  EXPECT_EQ(CompareModes(mode(640, 480, 16), mode(640, 480, 16)), 0);
  EXPECT_GT(CompareModes(mode(1024, 768, 16), mode(800, 600, 32)), 0);
}

}  // namespace
