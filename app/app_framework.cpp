#include "app/app_framework.h"

AppFramework* CurrentApp = nullptr;

AppFramework::AppFramework() { CurrentApp = this; }

HRESULT AppFramework::Start() { return 0; }
HRESULT AppFramework::SetupDeviceResources() { return 0; }
HRESULT AppFramework::ReleaseDeviceResources() { return 0; }
HRESULT AppFramework::Shutdown() { return 0; }
HRESULT AppFramework::LoadAllSplines() { return 0; }
HRESULT AppFramework::LoadAllMeshes() { return 0; }
HRESULT AppFramework::LoadAllTextures() { return 0; }
HRESULT AppFramework::DrawScene() { return 0; }
HRESULT AppFramework::AdvanceScene(float) { return 0; }
HRESULT AppFramework::AfterSurfacesRestored() { return 0; }

LRESULT AppFramework::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT AppWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (CurrentApp) return CurrentApp->HandleMessage(window, message, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}
