// The framework's windows as Win32 windows.
#include "framework/win32/win32_presentation.h"

#include "framework/win32/native.h"

namespace native = telvane::win32;

std::unique_ptr<Win32Presentation> Win32Presentation::Create() {
  if (!native::InteractiveDesktop()) return nullptr;
  return std::unique_ptr<Win32Presentation>(new Win32Presentation);
}

Win32Presentation::~Win32Presentation() {
  for (auto& [hwnd, window] : modeless_) native::DestroyNativeWindow(window);
  if (main_ != nullptr) native::DestroyNativeWindow(main_);
  if (wait_cursor_depth_ > 0) native::SetWaitCursor(false);
}

void* Win32Presentation::ModelessWindow(HWND hwnd) const {
  const auto it = modeless_.find(hwnd);
  return it != modeless_.end() ? it->second : nullptr;
}

void* Win32Presentation::MainWindow() const { return main_; }

void* Win32Presentation::Owner() const { return native::FrameVisible(main_) ? main_ : nullptr; }

void Win32Presentation::SetDialogColors(COLORREF background, COLORREF text) {
  native::SetDialogColours(background, text);
}

void Win32Presentation::ShowModeless(HWND hwnd, const DialogResource& dialog) {
  DestroyModeless(hwnd);
  // The system makes the window from the program's template of the same
  // identifier, and shows it when the template is visible.
  if (void* window = native::MakeModelessDialog(dialog.id)) modeless_[hwnd] = window;
}

void Win32Presentation::DestroyModeless(HWND hwnd) {
  const auto it = modeless_.find(hwnd);
  if (it == modeless_.end()) return;
  void* window = it->second;
  modeless_.erase(it);
  native::DestroyNativeWindow(window);
}

void Win32Presentation::SetControlText(HWND hwnd, int control, const std::string& text) {
  const auto it = modeless_.find(hwnd);
  if (it != modeless_.end()) native::SetControlText(it->second, control, text);
}

void Win32Presentation::ProgressStep(long) {
  // The progress window shows no count; it only has to stay painted.
  if (!modeless_.empty()) native::HandlePendingMessages();
}

int Win32Presentation::MessageBox(const std::string& caption, const std::string& text, UINT style) {
  return native::ShowMessageBox(Owner(), caption, text, style);
}

int Win32Presentation::RunModal(const DialogResource& dialog) {
  return native::RunModalDialog(dialog.id, Owner());
}

void Win32Presentation::ShowMainWindow(const MainWindowInfo& info) {
  if (main_ != nullptr && main_hwnd_ != info.hwnd) DestroyMainWindow(main_hwnd_);
  native::FrameSetup setup;
  setup.caption = info.caption;
  // One identifier names the frame's menu, accelerators and icon.
  setup.resource_id = info.menu != nullptr           ? info.menu->id
                      : info.accelerators != nullptr ? info.accelerators->id
                                                     : 0;
  setup.recent_files = info.recent_files;
  setup.command_enabled = info.command_enabled;
  if (main_ == nullptr) {
    const HWND hwnd = info.hwnd;
    native::FrameEvents events;
    events.command = [this, hwnd](unsigned command) { Post(hwnd, WM_COMMAND, command); };
    events.close = [this, hwnd] { Post(hwnd, WM_CLOSE, 0); };
    main_ = native::MakeFrameWindow(setup, std::move(events));
    if (main_ == nullptr) return;
    main_hwnd_ = hwnd;
  } else {
    native::UpdateFrameWindow(main_, setup);
  }
  native::ShowFrameWindow(main_, info.show_command);
}

void Win32Presentation::DestroyMainWindow(HWND hwnd) {
  if (main_ == nullptr || hwnd != main_hwnd_) return;
  void* window = main_;
  main_ = nullptr;
  main_hwnd_ = 0;
  native::DestroyNativeWindow(window);
}

std::optional<std::string> Win32Presentation::PromptFileName(bool open) {
  return native::AskFileName(Owner(), open);
}

void Win32Presentation::Post(HWND hwnd, UINT message, WPARAM wParam) {
  ::PostMessage(hwnd, message, wParam, 0);
  input_posted_ = true;
}

bool Win32Presentation::WaitForInput() {
  if (!native::FrameVisible(main_)) return false;
  input_posted_ = false;
  native::HandleMessagesUntil(main_,
                              [this] { return input_posted_ || !native::FrameVisible(main_); });
  return input_posted_;
}

void Win32Presentation::BeginWaitCursor() {
  if (wait_cursor_depth_++ == 0) native::SetWaitCursor(true);
}

void* Win32Presentation::DriverDialogOwner() {
  void* owner = Owner();
  return owner != nullptr ? owner : native::DesktopWindow();
}

void Win32Presentation::EndWaitCursor() {
  if (wait_cursor_depth_ == 0) return;
  if (--wait_cursor_depth_ == 0) native::SetWaitCursor(false);
}
