// WebView2's completion and event handlers from lambdas: each handler interface has one Invoke,
// whose signature the handler takes from the interface itself. Reference-counted as COM asks;
// the web view holds what it was given for as long as it needs it.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <functional>
#include <string>
#include <utility>

#include "platform/win32/wide_text.hpp"

namespace nakhlora::win32 {

template <class Interface, class Invoke>
class ComHandler;

template <class Interface, class... Args>
class ComHandler<Interface, HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> final : public Interface {
 public:
  ComHandler(const IID& iid, std::function<HRESULT(Args...)> body) : iid_(iid), body_(std::move(body)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    // No exception may cross into the web view's code.
    try {
      return body_(args...);
    } catch (...) {
      return E_FAIL;
    }
  }

 private:
  const IID& iid_;
  std::function<HRESULT(Args...)> body_;
  std::atomic<ULONG> references_{1};
};

// Releases a COM object when it goes out of scope.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  explicit ComPtr(T* taken) : p_(taken) {}
  ~ComPtr() { reset(); }
  ComPtr(const ComPtr& other) : p_(other.p_) {
    if (p_ != nullptr) p_->AddRef();
  }
  ComPtr& operator=(ComPtr other) {
    std::swap(p_, other.p_);
    return *this;
  }
  void reset() {
    if (p_ != nullptr) std::exchange(p_, nullptr)->Release();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For out-parameters: releases what it held.
  T** put() {
    reset();
    return &p_;
  }

 private:
  T* p_ = nullptr;
};

// A new handler; the web view takes its own reference to what it is given.
template <class Interface, class Body>
ComPtr<Interface> handler(const IID& iid, Body body) {
  return ComPtr<Interface>(new ComHandler<Interface, decltype(&Interface::Invoke)>(iid, std::move(body)));
}

// Another reference to an object the caller holds.
template <class T>
ComPtr<T> share(T* object) {
  if (object != nullptr) object->AddRef();
  return ComPtr<T>(object);
}

// A string the web view allocated for the caller, as UTF-8; freed.
inline std::string take_string(wchar_t* text) {
  std::string value = text != nullptr ? to_utf8(text) : std::string();
  if (text != nullptr) CoTaskMemFree(text);
  return value;
}

}  // namespace nakhlora::win32
