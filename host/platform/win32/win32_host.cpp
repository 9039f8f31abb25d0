// The Windows host: checks for the WebView2 runtime, opens the main window, makes its web view in
// a data folder of the user's own, and connects the app protocol, the page scripts, the
// navigation rules and the bridge before the first page loads.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <memory>
#include <optional>
#include <string>

#include "WebView2.h"
#include "core/acl.hpp"
#include "core/bridge.hpp"
#include "core/protocol.hpp"
#include "platform/host.hpp"
#include "platform/win32/app_scheme.hpp"
#include "platform/win32/bridge_channel.hpp"
#include "platform/history_thread.hpp"
#include "platform/win32/com_handler.hpp"
#include "platform/win32/error_text.hpp"
#include "platform/win32/main_window.hpp"
#include "platform/win32/navigation.hpp"
#include "platform/win32/origin.hpp"
#include "platform/win32/page_scripts.hpp"
#include "platform/win32/single_instance.hpp"
#include "platform/win32/webview2_runtime.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/win32/win32_host_services.hpp"

namespace nakhlora {

namespace {

using namespace win32;

// The user's local application-data folder, where GLib puts the Linux program's data folder too.
std::optional<std::wstring> local_app_data() {
  wchar_t* local = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &local))) return std::nullopt;
  std::wstring folder(local);
  CoTaskMemFree(local);
  return folder;
}

// The user's download folder, where an export of the history goes; empty when none is known.
std::string downloads_folder() {
  wchar_t* folder = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_CREATE, nullptr, &folder))) return {};
  std::string out = to_utf8(folder);
  CoTaskMemFree(folder);
  return out;
}

COREWEBVIEW2_COLOR background_colour(std::string_view hex) {
  const COLORREF colour = window_colour(hex);
  return {255, GetRValue(colour), GetGValue(colour), GetBValue(colour)};
}

// What lives from the web view's creation to the window's end.
struct Session {
  Session(const HostBuilder& builder, const AppContext& context, std::string runtime_version)
      : builder(builder), context(context), key(BridgeKey::generate()), runtime_version(std::move(runtime_version)) {}

  const HostBuilder& builder;
  const AppContext& context;
  std::shared_ptr<const AppProtocol> protocol;
  std::optional<BridgeKey> key;
  std::string runtime_version;
  HWND window = nullptr;
  ComPtr<ICoreWebView2Environment> environment;
  ComPtr<ICoreWebView2Controller> controller;
  ComPtr<ICoreWebView2> view;
  std::unique_ptr<AppScheme> scheme;
  std::unique_ptr<NavigationRules> navigation;
  std::unique_ptr<Win32HostServices> services;
  std::unique_ptr<HistoryThread> history;
  std::unique_ptr<Bridge> bridge;
  std::unique_ptr<BridgeChannel> channel;
  std::optional<std::string> failure;

  void fail(std::string why) {
    if (!failure) failure = std::move(why);
    if (window != nullptr) DestroyWindow(window);
  }

  // Whether a step of making the web view gave its part; when not, the session ends with `what`
  // and the system's reason.
  bool made(HRESULT result, const void* part, std::string_view what) {
    if (SUCCEEDED(result) && part != nullptr) return true;
    fail(std::string(what) + ": " + error_text(result));
    return false;
  }

  void web_view_made() {
    const AppConfig& config = context.config;
    const WindowConfig& main = config.main_window;
    controller->get_CoreWebView2(view.put());
    ComPtr<ICoreWebView2Settings> settings;
    view->get_Settings(settings.put());
    settings->put_AreDevToolsEnabled(FALSE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_AreHostObjectsAllowed(FALSE);
    settings->put_IsZoomControlEnabled(main.zoom_hotkeys ? TRUE : FALSE);
    ComPtr<ICoreWebView2Controller2> painted;
    if (SUCCEEDED(controller->QueryInterface(IID_ICoreWebView2Controller2, reinterpret_cast<void**>(painted.put())))) {
      painted->put_DefaultBackgroundColor(background_colour(main.background));
    }
    RECT client;
    GetClientRect(window, &client);
    controller->put_Bounds(client);

    scheme = std::make_unique<AppScheme>(view.get(), environment.get(), protocol);
    navigation = std::make_unique<NavigationRules>(view.get());
    services = std::make_unique<Win32HostServices>(window, controller.get(), config, runtime_version);
    const std::string label(main.label);
    // No connected mode in this program yet: the bridge answers that family as not carried out.
    install_page_scripts(view.get(), builder, *key, label, label, [this, label, page = std::string(main.page)] {
      bridge = std::make_unique<Bridge>(std::move(*key), make_app_acl(), context.config, *services, nullptr,
                                        history.get());
      channel = std::make_unique<BridgeChannel>(view.get(), *bridge, label, label);
      view->Navigate(to_wide(std::string(app_origin) + "/" + page).c_str());
    });
  }
};

}  // namespace

std::optional<std::string> run_host(const HostBuilder& builder, const AppContext& context, const RunOptions&) {
  // A second start brings the first one's window forward and ends, as on Linux.
  SingleInstance instance(std::string(context.config.identifier));
  if (instance.second()) return std::nullopt;
  // Without a runtime there is nothing to show: no window is made.
  const RuntimeCheck runtime = find_webview2_runtime();
  if (!runtime.version) return runtime.problem;
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return "cannot start COM on the main thread";
  SetCurrentProcessExplicitAppUserModelID(to_wide(context.config.identifier).c_str());

  Session session(builder, context, *runtime.version);
  if (!session.key) return "cannot draw the bridge key from the system's random source";
  session.protocol = std::make_shared<const AppProtocol>(context.bundle, context.config.csp, std::string(app_origin));
  const auto local = local_app_data();
  if (!local) return "cannot find the local application-data folder";
  // The web view cannot run without a folder of its own; nothing of the program's own goes there.
  const std::wstring web_view_folder = *local + L"\\" + to_wide(context.config.identifier) + L"\\WebView2";
  // The saved history's file is opened on its thread by the first command that needs it.
  session.history = std::make_unique<HistoryThread>(to_utf8(*local) + "\\nakhlora-ai", downloads_folder());

  MainWindowEvents events;
  events.resized = [&session](const RECT& client) {
    if (session.controller) session.controller->put_Bounds(client);
  };
  events.destroyed = [] { PostQuitMessage(0); };
  const WindowConfig& main = context.config.main_window;
  session.window = create_main_window(main, GetModuleHandleW(nullptr), events);
  if (session.window == nullptr) return "cannot create the main window: " + error_text(HRESULT_FROM_WIN32(GetLastError()));

  const HRESULT started = CreateCoreWebView2EnvironmentWithOptions(
      nullptr, web_view_folder.c_str(), nullptr,
      handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
          IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
          [&session](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
            if (!session.made(result, environment, "the WebView2 runtime failed to start")) return S_OK;
            session.environment = share(environment);
            environment->CreateCoreWebView2Controller(
                session.window,
                handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                    IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                    [&session](HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
                      if (!session.made(result, controller, "cannot create the web view")) return S_OK;
                      session.controller = share(controller);
                      session.web_view_made();
                      return S_OK;
                    })
                    .get());
            return S_OK;
          })
          .get());
  if (FAILED(started)) {
    DestroyWindow(session.window);
    session.window = nullptr;
    CoUninitialize();
    return "the WebView2 runtime failed to start: " + error_text(started);
  }
  if (main.visible) ShowWindow(session.window, main.focus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  session.window = nullptr;
  // The saves asked for are written before the program ends.
  session.history->drain();
  session.channel.reset();
  session.bridge.reset();
  session.services.reset();
  session.navigation.reset();
  session.scheme.reset();
  if (session.controller) session.controller->Close();
  session.view.reset();
  session.controller.reset();
  session.environment.reset();
  CoUninitialize();
  return session.failure;
}

}  // namespace nakhlora
