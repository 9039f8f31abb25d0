// The few Windows Runtime interfaces the program's toasts call, which MinGW-w64's headers do not
// declare: Windows.UI.Notifications' ToastNotificationManager, ToastNotification and ToastNotifier,
// and Windows.Data.Xml.Dom's XmlDocument. Each method stands at its place in the interface's
// table; methods after the last one called are left out, and interfaces only passed along
// declare none.
#pragma once

#include <inspectable.h>
#include <windows.h>
#include <winstring.h>

namespace nakhlora::win32::winrt {

struct IXmlDocument : IInspectable {};

struct IXmlDocumentIO : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE LoadXml(HSTRING xml) = 0;
};

struct IToastNotification : IInspectable {};

enum class NotificationSetting : int {
  enabled = 0,
  disabled_for_application = 1,
  disabled_for_user = 2,
  disabled_by_group_policy = 3,
  disabled_by_manifest = 4,
};

struct IToastNotifier : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE Show(IToastNotification* notification) = 0;
  virtual HRESULT STDMETHODCALLTYPE Hide(IToastNotification* notification) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Setting(NotificationSetting* value) = 0;
};

struct IToastNotificationFactory : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE CreateToastNotification(IXmlDocument* content, IToastNotification** value) = 0;
};

struct IToastNotificationManagerStatics : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE CreateToastNotifier(IToastNotifier** result) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateToastNotifierWithId(HSTRING application_id, IToastNotifier** result) = 0;
};

// {f7f3a506-1e87-42d6-bcfb-b8c809fa5494}
constexpr IID iid_xml_document = {0xf7f3a506, 0x1e87, 0x42d6, {0xbc, 0xfb, 0xb8, 0xc8, 0x09, 0xfa, 0x54, 0x94}};
// {6cd0e74e-ee65-4489-9ebf-ca43e87ba637}
constexpr IID iid_xml_document_io = {0x6cd0e74e, 0xee65, 0x4489, {0x9e, 0xbf, 0xca, 0x43, 0xe8, 0x7b, 0xa6, 0x37}};
// {04124b20-82c6-4229-b109-fd9ed4662b53}
constexpr IID iid_toast_notification_factory = {
    0x04124b20, 0x82c6, 0x4229, {0xb1, 0x09, 0xfd, 0x9e, 0xd4, 0x66, 0x2b, 0x53}};
// {50ac103f-d235-4598-bbef-98fe4d1a3ad4}
constexpr IID iid_toast_notification_manager_statics = {
    0x50ac103f, 0xd235, 0x4598, {0xbb, 0xef, 0x98, 0xfe, 0x4d, 0x1a, 0x3a, 0xd4}};

constexpr wchar_t toast_notification_manager_class[] = L"Windows.UI.Notifications.ToastNotificationManager";
constexpr wchar_t toast_notification_class[] = L"Windows.UI.Notifications.ToastNotification";
constexpr wchar_t xml_document_class[] = L"Windows.Data.Xml.Dom.XmlDocument";

}  // namespace nakhlora::win32::winrt
