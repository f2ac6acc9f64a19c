/*
 * Checks the message boxes DemoApp shows for failure codes. ReportError builds text from the
 * status and an ending from the error kind, then shows it through the installed host, whose
 * messageBoxes list the test reads back. The kind also picks the icon: error when fatal, warning
 * when falling back.
 */
#include "app/error_report.h"

#include <gtest/gtest.h>

#include "app/demo_app.h"
#include "platform/host/headless_host.h"

namespace {

TEST(ReportError, ShowsTheTextSuffixCaptionAndIcon) {
  HeadlessHost host;
  InstallHost(&host);
  DemoApp demo;
  struct Case {
    HRESULT status;
    ErrorKind kind;
    const char* text;
    UINT icon;
  };
  // DISPLAY_NO_DEVICE appears twice because its hint about the chipset is given only on fallback.
  // E_FAIL and DISPLAY_NOT_READY share the generic text.
  const Case cases[] = {
      {DISPLAY_NO_DEPTH_BUFFER, ERROR_FATAL, "No ZBuffer\n\nThis sample will now exit.", MB_ICONERROR},
      {DISPLAY_NO_DEVICE, ERROR_FALLBACK,
       "Could not create the Direct3DDevice object.\nThe 3D hardware chipset may not support\nrendering in the "
       "current display mode.\n\nSwitching to software rasterizer.",
       MB_ICONWARNING},
      {DISPLAY_NO_DEVICE, ERROR_FATAL, "Could not create the Direct3DDevice object.\n\nThis sample will now exit.",
       MB_ICONERROR},
      {E_FAIL, ERROR_FALLBACK,
       "Generic application error.\n\nEnable debug output for detailed information.\n\nSwitching to software "
       "rasterizer.",
       MB_ICONWARNING},
      {DISPLAY_NOT_READY, ERROR_FATAL,
       "Generic application error.\n\nEnable debug output for detailed information.\n\nThis sample will now exit.",
       MB_ICONERROR},
      {E_OUTOFMEMORY, ERROR_FATAL, "Not enough memory!\n\nThis sample will now exit.", MB_ICONERROR},
      {MakeStatus(0x8876017Cu), ERROR_FALLBACK,
       "There was insufficient video memory to use the\nhardware device.\n\nSwitching to software rasterizer.",
       MB_ICONWARNING},
  };
  for (const Case& c : cases) {
    // Leaves exactly one box to find per case.
    host.messageBoxes.clear();
    demo.ReportError(c.status, c.kind);
    ASSERT_EQ(host.messageBoxes.size(), 1u);
    EXPECT_EQ(host.messageBoxes[0].text, c.text);
    EXPECT_EQ(host.messageBoxes[0].caption, "Velmora");
    EXPECT_EQ(host.messageBoxes[0].style, c.icon);
  }
  // Uninstalls the local host before it goes out of scope.
  InstallHost(nullptr);
}

TEST(ReportError, TheLongestMessageFitsItsBuffer) {
  char buffer[512];
  FormatErrorMessage(DISPLAY_DESKTOP_TOO_FEW_COLOURS, ERROR_FALLBACK, buffer, sizeof buffer);
  // The ending is 33 characters long; a message cut short by the buffer would lose it.
  EXPECT_EQ(std::string(buffer).substr(std::string(buffer).size() - 33), "Switching to software rasterizer.");
}

}  // namespace
