/*
 * Cancels each top-level or frame navigation whose address is neither one of two about: pages nor
 * at app_origin, and marks new-window requests as handled. The constructor registers the three
 * handlers with the view and keeps their tokens; the destructor hands the tokens back, so the
 * rules hold as long as the object lives.
 */
#include "platform/win32/navigation.hpp"

#include <string>
#include <string_view>

#include "platform/win32/origin.hpp"

namespace nakhlora::win32 {

namespace {

// about:blank and about:srcdoc hold nothing from elsewhere; every other address must be the app
// protocol's.
bool allowed_address(std::string_view address) {
  if (address == "about:blank" || address == "about:srcdoc") return true;
  return origin_of(address) == app_origin;
}

HRESULT confine(ICoreWebView2NavigationStartingEventArgs* args) {
  wchar_t* uri = nullptr;
  // An address that cannot be read cannot be checked, so it is cancelled too.
  if (FAILED(args->get_Uri(&uri))) return args->put_Cancel(TRUE);
  if (!allowed_address(take_string(uri))) args->put_Cancel(TRUE);
  return S_OK;
}

}  // namespace

NavigationRules::NavigationRules(ICoreWebView2* view) : view_(share(view)) {
  const auto starting = [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) { return confine(args); };
  view->add_NavigationStarting(
      handler<ICoreWebView2NavigationStartingEventHandler>(IID_ICoreWebView2NavigationStartingEventHandler, starting)
          .get(),
      &navigation_);
  view->add_FrameNavigationStarting(
      handler<ICoreWebView2NavigationStartingEventHandler>(IID_ICoreWebView2NavigationStartingEventHandler, starting)
          .get(),
      &frame_navigation_);
  view->add_NewWindowRequested(
      handler<ICoreWebView2NewWindowRequestedEventHandler>(
          IID_ICoreWebView2NewWindowRequestedEventHandler,
          [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
            // Handled without a new view: nothing opens.
            return args->put_Handled(TRUE);
          })
          .get(),
      &new_window_);
}

NavigationRules::~NavigationRules() {
  view_->remove_NavigationStarting(navigation_);
  view_->remove_FrameNavigationStarting(frame_navigation_);
  view_->remove_NewWindowRequested(new_window_);
}

}  // namespace nakhlora::win32
