#include "platform/win32/page_scripts.hpp"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "platform/page_scripts.hpp"
#include "platform/win32/com_handler.hpp"
#include "platform/win32/wide_text.hpp"

namespace nakhlora::win32 {

void install_page_scripts(ICoreWebView2* view, const HostBuilder& builder, const BridgeKey& key,
                          std::string_view window_label, std::string_view webview_label, std::function<void()> added) {
  std::vector<std::string> scripts;
  scripts.push_back(std::string(webview2_channel_script_text()) + "(" + nlohmann::json(bridge_channel).dump() + ");\n");
  scripts.push_back(bridge_script(key, window_label, webview_label));
  scripts.emplace_back(drag_region_script_text());
  for (Plugin plugin : builder.plugins()) {
    switch (plugin) {
      case Plugin::notification: scripts.emplace_back(notification_script_text()); break;
      case Plugin::link_opener: scripts.emplace_back(link_opener_script_text()); break;
    }
  }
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
