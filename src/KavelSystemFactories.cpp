// The system's shared objects, factories and releases.
#include "KavelClipboard.hpp"
#include "KavelEventHandler.hpp"
#include "KavelException.hpp"
#include "KavelGraphicsContext.hpp"
#include "InputState.hpp"
#include "KavelInputHandler.hpp"
#include "KavelLogger.hpp"
#include "KavelMutex.hpp"
#include "KavelSystem.hpp"
#include "KavelThread.hpp"
#include "KavelTimer.hpp"
#include "KavelWindowManager.hpp"
#include "StringUtils.hpp"

KavelInputHandler* KavelSystem::GetInputHandler() {
  if (!input_handler && platform_started) {
    KavelInputHandler* handler = CreateInputHandler(StringPrintF("%sSystem::input_handler", GetSystemName()));
    if (!handler) throw KavelException("Failed to retrieve input handler.");
    input_handler = handler;
  }
  return input_handler;
}

KavelEventHandler* KavelSystem::GetSystemQueue() {
  if (!system_queue && platform_started) {
    KavelEventHandler* queue = CreateEventHandler(StringPrintF("%sSystem::system_queue", GetSystemName()), false);
    if (!queue) throw KavelException("Failed to retrieve system event handler.");
    system_queue = queue;
  }
  return system_queue;
}

KavelTimer* KavelSystem::GetSystemTimer() {
  if (!system_timer && platform_started) {
    KavelTimer* timer = CreateTimer(StringPrintF("%sSystem::system_timer", GetSystemName()));
    if (!timer) throw KavelException("KavelSystem::GetSystemTimer - Failed to retrieve system timer.");
    system_timer = timer;
    // Made stopped: the program starts it when its main loop begins.
    timer->Create(system_timer_rate);
  }
  return system_timer;
}

KavelGraphicsContext* KavelSystem::GetActiveWindow() {
  return window_manager ? window_manager->GetActiveWindow() : nullptr;
}

KavelInputHandler* KavelSystem::CreateInputHandler(std::string name) {
  if (!platform_started) return nullptr;
  return input_handler_list.Add(PrivateCreateInputHandler(name));
}

bool KavelSystem::HandlerChangeRefused(const std::string& refusal) {
  if (OnWindowThread()) return false;
  KavelThread::LogRefusal("KavelSystem::" + refusal,
                          "event handlers are made and freed only on the thread that made the window manager.");
  return true;
}

KavelEventHandler* KavelSystem::CreateEventHandler(std::string name, bool delay_emit) {
  if (HandlerChangeRefused(
          StringPrintF("CreateEventHandler - refusing to create the event handler \"%s\"", name.c_str()))) {
    return nullptr;
  }
  if (!platform_started) return nullptr;
  return event_handler_list.Add(PrivateCreateEventHandler(name, delay_emit));
}

KavelTimer* KavelSystem::CreateTimer(std::string name) {
  if (!platform_started) return nullptr;
  return timer_list.Add(PrivateCreateTimer(name));
}

KavelThread* KavelSystem::CreateThread(std::string name, KavelThreadProcess process, void* data) {
  if (!platform_started) return nullptr;
  return thread_list.Add(PrivateCreateThread(name, process, data));
}

KavelMutex* KavelSystem::CreateMutex(std::string name, bool recursive, bool timed) {
  if (!platform_started) return nullptr;
  return mutex_list.Add(PrivateCreateMutex(name, recursive, timed));
}

KavelClipboard* KavelSystem::CreateClipboard(std::string name) {
  if (!platform_started) return nullptr;
  return clipboard_list.Add(PrivateCreateClipboard(name));
}

KavelGraphicsContext* KavelSystem::CreateGraphicsContext(std::string name, int width, int height, int flags) {
  // Windows belong to the window manager: without one there is nobody to own them.
  if (!platform_started || !window_manager) return nullptr;
  KavelGraphicsContext* window = PrivateCreateGraphicsContext(name, width, height, flags);
  if (window && system_queue) system_queue->ListenTo(window);
  return window;
}

void KavelSystem::FreeInputHandler(KavelInputHandler* handler) {
  if (handler && handler == input_handler && input_handler_list.Contains(handler)) input_handler = nullptr;
  input_handler_list.Free(handler);
}

void KavelSystem::FreeEventHandler(KavelEventHandler* handler) {
  if (!handler) return;
  // Named by its address alone: the handler may be no handler of ours, or going.
  if (HandlerChangeRefused(StringPrintF("FreeEventHandler - refusing to free the event handler at 0x%p",
                                        static_cast<const void*>(handler)))) {
    return;
  }
  if (handler == system_queue && event_handler_list.Contains(handler)) system_queue = nullptr;
  event_handler_list.Free(handler);
}

void KavelSystem::FreeTimer(KavelTimer* timer) {
  if (!timer || !timer_list.Contains(timer)) return;
  if (timer == system_timer) system_timer = nullptr;
  if (timer == input_timer) SetInputTimer(nullptr);
  timer_list.Free(timer);
}

void KavelSystem::FreeThread(KavelThread* thread) { thread_list.Free(thread); }

void KavelSystem::FreeMutex(KavelMutex* mutex) { mutex_list.Free(mutex); }

void KavelSystem::FreeClipboard(KavelClipboard* clipboard) {
  if (clipboard && clipboard == system_clipboard && clipboard_list.Contains(clipboard)) system_clipboard = nullptr;
  clipboard_list.Free(clipboard);
}

void KavelSystem::FreeGraphicsContext(KavelGraphicsContext* window) {
  if (window_manager && window) window_manager->DestroyWindow(window->Eid());
}

void KavelSystem::ForgetWindow(KavelGraphicsContext* window) {
  if (!window) return;
  for (KavelEventHandler* handler : event_handler_list.Pointers()) handler->ForgetWindow(window, nullptr);
}
