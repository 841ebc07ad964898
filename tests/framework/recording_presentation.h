// A presentation for tests that writes down, in order, everything it is asked
// to draw, and answers boxes and dialogs with a chosen button.
#pragma once

#include <string>
#include <vector>

#include "framework/presentation.h"

namespace telvane::test {

struct ShownBox {
  std::string caption;
  std::string text;
  UINT style;
};

class RecordingPresentation : public Presentation {
 public:
  std::vector<std::string> events;
  std::vector<ShownBox> boxes;
  MainWindowInfo main_window;
  int answer = IDOK;
  std::optional<std::string> file_answer;  // the file a prompt gives; none: cancelled  // what
                                           // boxes and modal dialogs end with

  void SetDialogColors(COLORREF bk, COLORREF text) override {
    events.push_back("colors " + std::to_string(bk) + " " + std::to_string(text));
  }
  void ShowModeless(HWND, const DialogResource& d) override {
    events.push_back("show dialog " + std::to_string(d.id));
  }
  void DestroyModeless(HWND) override { events.push_back("destroy dialog"); }
  void SetControlText(HWND, int control, const std::string& text) override {
    events.push_back("text " + std::to_string(control) + " " + text);
  }
  void ProgressStep(long n) override { events.push_back("step " + std::to_string(n)); }
  int MessageBox(const std::string& caption, const std::string& text, UINT style) override {
    boxes.push_back({caption, text, style});
    events.push_back("box " + text);
    return answer;
  }
  int RunModal(const DialogResource& d) override {
    events.push_back("modal " + std::to_string(d.id));
    return answer;
  }
  void ShowMainWindow(const MainWindowInfo& info) override {
    main_window = info;
    events.push_back("show main " + info.caption);
  }
  void DestroyMainWindow(HWND) override { events.push_back("destroy main"); }
  std::optional<std::string> PromptFileName(bool open) override {
    events.push_back(open ? "prompt open" : "prompt save");
    return file_answer;
  }
  bool WaitForInput() override { return false; }
  void BeginWaitCursor() override { events.push_back("wait cursor on"); }
  void EndWaitCursor() override { events.push_back("wait cursor off"); }
};

// Installs a recording presentation for the life of the object.
inline RecordingPresentation& InstallRecordingPresentation() {
  auto owned = std::make_unique<RecordingPresentation>();
  RecordingPresentation& ref = *owned;
  AfxSetPresentation(std::move(owned));
  return ref;
}

}  // namespace telvane::test
