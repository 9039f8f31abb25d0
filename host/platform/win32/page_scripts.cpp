/*
 * Gathers the channel script and the builder's scripts in one list, registers each with the web
 * view, and calls `added` when the last registration has reported back.
 */
#include "platform/win32/page_scripts.hpp"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "platform/page_scripts.hpp"
#include "platform/win32/com_handler.hpp"
#include "platform/win32/wide_text.hpp"

namespace nakhlora::win32 {

// The channel script's text is a function expression, called here with the channel's name; dumping
// the name as JSON makes it a quoted script literal.
void install_page_scripts(ICoreWebView2* view, const HostBuilder& builder, const BridgeKey& key,
                          std::string_view window_label, std::string_view webview_label, std::function<void()> added) {
  // The channel first: the bridge posts through it.
  std::vector<std::string> scripts{std::string(webview2_channel_script_text()) + "(" +
                                   nlohmann::json(bridge_channel).dump() + ");\n"};
  for (std::string& script : page_scripts(builder, key, window_label, webview_label)) {
    scripts.push_back(std::move(script));
  }
  // The completion handlers run after this function has returned, so they share the counter and
  // the callback. The counter starts at the full number, so an early completion cannot bring it to
  // zero.
  auto left = std::make_shared<std::size_t>(scripts.size());
  auto then = std::make_shared<std::function<void()>>(std::move(added));
  for (const std::string& script : scripts) {
    view->AddScriptToExecuteOnDocumentCreated(
        to_wide(script).c_str(),
        handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
            IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
            [left, then](HRESULT, LPCWSTR) -> HRESULT {
              if (--*left == 0) (*then)();
              return S_OK;
            })
            .get());
  }
}

}  // namespace nakhlora::win32
