/*
 * Answers the web view's requests for the app origin from the core's protocol object. The
 * constructor sets a filter and registers a handler. For each matching request the handler works
 * out the address and the asking origin, passes both to the protocol, and turns the result into a
 * WebView2 response. The destructor unregisters the handler.
 */
#include "platform/win32/app_scheme.hpp"

#include <shlwapi.h>

#include <string>

#include "platform/win32/origin.hpp"
#include "platform/win32/wide_text.hpp"

namespace nakhlora::win32 {

namespace {

const wchar_t* reason_phrase(int status) {
  switch (status) {
    case 200: return L"OK";
    case 404: return L"Not Found";
    case 500: return L"Internal Server Error";
    default: return L"";
  }
}

}  // namespace

// The handler captures the environment and the protocol by shared ownership and nothing of this
// object, so neither depends on the caller keeping its own reference.
AppScheme::AppScheme(ICoreWebView2* view, ICoreWebView2Environment* environment,
                     std::shared_ptr<const AppProtocol> protocol)
    : view_(share(view)) {
  const std::wstring filter = to_wide(app_origin) + L"/*";
  view->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  ComPtr<ICoreWebView2Environment> env = share(environment);
  view->add_WebResourceRequested(
      handler<ICoreWebView2WebResourceRequestedEventHandler>(
          IID_ICoreWebView2WebResourceRequestedEventHandler,
          [env, protocol](ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args) -> HRESULT {
            ComPtr<ICoreWebView2WebResourceRequest> request;
            if (FAILED(args->get_Request(request.put()))) return S_OK;
            wchar_t* uri = nullptr;
            request->get_Uri(&uri);
            const std::string address = take_string(uri);
            // The page that asked is the document the web view shows, never what the request says.
            wchar_t* source = nullptr;
            sender->get_Source(&source);
            const std::string requester = origin_of(take_string(source));
            // When the view's source yields no origin, the origin of the requested address takes
            // its place.
            const Response response = protocol->answer({address, requester.empty() ? origin_of(address) : requester});

            std::wstring headers;
            // WebView2 takes all headers as one string, each as "name: value" ended by CRLF.
            for (const auto& [name, value] : response.headers) headers += to_wide(name) + L": " + to_wide(value) + L"\r\n";
            // SHCreateMemStream copies the bytes, so the stream does not depend on `response`,
            // which ends with this call.
            ComPtr<IStream> body(SHCreateMemStream(response.body.bytes().data(), static_cast<UINT>(response.body.size())));
            ComPtr<ICoreWebView2WebResourceResponse> answer;
            if (SUCCEEDED(env->CreateWebResourceResponse(body.get(), response.status, reason_phrase(response.status),
                                                         headers.c_str(), answer.put()))) {
              args->put_Response(answer.get());
            }
            return S_OK;
          })
          .get(),
      &token_);
}

// `view_` holds its own reference, so the view still exists here to take the token back.
AppScheme::~AppScheme() { view_->remove_WebResourceRequested(token_); }

}  // namespace nakhlora::win32
