/*
 * Shows toasts through Windows Runtime classes that are activated by name. The constructor starts
 * the Runtime and fetches the toast factory and the notifier once; a failure there is kept as text
 * in unavailable_, which show() then returns at once. Otherwise show() asks for the current
 * setting, loads the request as an XML document, makes a toast of it and passes that to the
 * notifier.
 */
#include "platform/win32/toast_notifications.hpp"

#include <roapi.h>

#include <string_view>

#include "platform/win32/error_text.hpp"
#include "platform/win32/toast_xml.hpp"
#include "platform/win32/wide_text.hpp"

namespace nakhlora::win32 {

namespace {

// A Windows Runtime string that owns its copy of the text.
class RuntimeString {
 public:
  // Check result() before using get(): the handle is null after a failure, but also for an empty
  // text, which is a valid Runtime string.
  explicit RuntimeString(std::wstring_view text) {
    result_ = WindowsCreateString(text.data(), static_cast<UINT32>(text.size()), &value_);
  }
  ~RuntimeString() { WindowsDeleteString(value_); }
  RuntimeString(const RuntimeString&) = delete;
  RuntimeString& operator=(const RuntimeString&) = delete;

  HRESULT result() const { return result_; }
  HSTRING get() const { return value_; }

 private:
  HSTRING value_ = nullptr;
  HRESULT result_;
};

// `iid` must be that of `Factory`: the cast to void** hides a mismatch from the compiler, and
// calls would then go through the wrong table.
template <class Factory>
HRESULT activation_factory(const wchar_t* runtime_class, const IID& iid, ComPtr<Factory>& factory) {
  const RuntimeString name(runtime_class);
  if (FAILED(name.result())) return name.result();
  return RoGetActivationFactory(name.get(), iid, reinterpret_cast<void**>(factory.put()));
}

// The toast's content as an XML document of the Runtime's own.
HRESULT load_document(const std::string& xml, ComPtr<winrt::IXmlDocument>& document) {
  const RuntimeString name(winrt::xml_document_class);
  if (FAILED(name.result())) return name.result();
  // One object is used through two interfaces: IXmlDocumentIO to load the text and IXmlDocument to
  // hand to the toast.
  ComPtr<IInspectable> instance;
  HRESULT result = RoActivateInstance(name.get(), instance.put());
  if (FAILED(result)) return result;
  ComPtr<winrt::IXmlDocumentIO> io;
  result = instance->QueryInterface(winrt::iid_xml_document_io, reinterpret_cast<void**>(io.put()));
  if (FAILED(result)) return result;
  const RuntimeString text(to_wide(xml));
  if (FAILED(text.result())) return text.result();
  result = io->LoadXml(text.get());
  if (FAILED(result)) return result;
  return instance->QueryInterface(winrt::iid_xml_document, reinterpret_cast<void**>(document.put()));
}

}  // namespace

ToastNotifications::ToastNotifications(const std::wstring& application_id) {
  // COM is already started on this thread as a single-threaded apartment, which the Runtime
  // accepts as its own (S_FALSE); each successful start is ended once.
  const HRESULT started = RoInitialize(RO_INIT_SINGLETHREADED);
  // S_FALSE counts as a success and needs its own RoUninitialize. RPC_E_CHANGED_MODE means that
  // the thread already runs in the other kind of apartment: the work goes on, but there is no
  // start of ours to end.
  runtime_started_ = SUCCEEDED(started);
  if (FAILED(started) && started != RPC_E_CHANGED_MODE) {
    unavailable_ = "the Windows Runtime did not start: " + error_text(started);
    return;
  }
  ComPtr<winrt::IToastNotificationManagerStatics> manager;
  HRESULT result = activation_factory(winrt::toast_notification_manager_class,
                                      winrt::iid_toast_notification_manager_statics, manager);
  if (SUCCEEDED(result)) {
    result = activation_factory(winrt::toast_notification_class, winrt::iid_toast_notification_factory, factory_);
  }
  if (SUCCEEDED(result)) {
    const RuntimeString id(application_id);
    result = FAILED(id.result()) ? id.result() : manager->CreateToastNotifierWithId(id.get(), notifier_.put());
  }
  // Both pointers are dropped even if just one step failed, so either both are set or unavailable_
  // holds a reason.
  if (FAILED(result)) {
    factory_.reset();
    notifier_.reset();
    unavailable_ = "this system has no toast notifications: " + error_text(result);
  }
}

ToastNotifications::~ToastNotifications() {
  // Released by hand, because the members' own destructors run after this body, when
  // RoUninitialize may already have ended the Runtime beneath them.
  factory_.reset();
  notifier_.reset();
  if (runtime_started_) RoUninitialize();
}

HostError ToastNotifications::show(const NotificationRequest& request) {
  // Must stay first: the factory and the notifier are null whenever a reason is set.
  if (unavailable_) return unavailable_;
  // Asked each time: the user may turn the program's notifications off or on while it runs, and
  // an identifier Windows does not know has no setting at all.
  winrt::NotificationSetting setting = winrt::NotificationSetting::enabled;
  HRESULT result = notifier_->get_Setting(&setting);
  if (FAILED(result)) return "Windows knows no toast setting for this program: " + error_text(result);
  if (setting != winrt::NotificationSetting::enabled) {
    return "toasts are turned off for this program (setting " + std::to_string(static_cast<int>(setting)) + ")";
  }
  ComPtr<winrt::IXmlDocument> document;
  result = load_document(toast_xml(request.title, request.body), document);
  if (FAILED(result)) return "the toast's content was not accepted: " + error_text(result);
  ComPtr<winrt::IToastNotification> toast;
  result = factory_->CreateToastNotification(document.get(), toast.put());
  if (SUCCEEDED(result)) result = notifier_->Show(toast.get());
  if (FAILED(result)) return "the toast could not be shown: " + error_text(result);
  return std::nullopt;
}

}  // namespace nakhlora::win32
