#include "app/telvane_doc.h"

#include <cassert>
#include <new>

#include "app/dialogs.h"

IMPLEMENT_DYNCREATE(CTelvaneDoc, ConversionHost)

BEGIN_MESSAGE_MAP(CTelvaneDoc, ConversionHost)
END_MESSAGE_MAP()

CTelvaneDoc::CTelvaneDoc()
    : m_accPISet(&m_database),
      m_accPHSet(&m_database),
      m_accCHSet(&m_database),
      m_accDASet(&m_database),
      m_accMHSet(&m_database),
      m_accVHSet(&m_database) {}

CTelvaneDoc::~CTelvaneDoc() = default;

namespace {

// A modeless dialog made and shown by its constructor, its window destroyed
// and the object deleted with this.
class WaitWindow : public ProgressWindow {
 public:
  explicit WaitWindow(CDialog* dialog) : dialog_(dialog) {}
  ~WaitWindow() override {
    dialog_->DestroyWindow();
    delete dialog_;
  }
  WaitWindow(const WaitWindow&) = delete;
  WaitWindow& operator=(const WaitWindow&) = delete;

 private:
  CDialog* dialog_;
};

}  // namespace

CTelvaneDoc* CTelvaneView::GetDocument() const {
  assert(m_pDocument == nullptr || m_pDocument->IsKindOf(RUNTIME_CLASS(CTelvaneDoc)));
  return static_cast<CTelvaneDoc*>(m_pDocument);
}

telvane::convert::SourceSets CTelvaneDoc::GetSourceSets() {
  return {&m_database, &m_accPISet, &m_accPHSet, &m_accCHSet,
          &m_accDASet, &m_accMHSet, &m_accVHSet};
}

std::unique_ptr<ProgressWindow> CTelvaneDoc::ShowProgressWindow(CWnd* parent) {
  // Without memory for the dialog the run goes on without one.
  CWaitDlg* dialog = new (std::nothrow) CWaitDlg(parent);
  if (dialog == nullptr) return nullptr;
  return std::make_unique<WaitWindow>(dialog);
}

std::unique_ptr<ProgressWindow> CTelvaneDoc::ShowSourceWait(CWnd* parent, const std::string& text) {
  CSourceWaitDlg* dialog = new (std::nothrow) CSourceWaitDlg(parent, text.c_str());
  if (dialog == nullptr) return nullptr;
  return std::make_unique<WaitWindow>(dialog);
}

BOOL CTelvaneDoc::OnNewDocument() {
  if (!ConversionHost::OnNewDocument()) return FALSE;
  return TRUE;
}

void CTelvaneDoc::Serialize(CArchive& ar) {
  // The framework's documents ask the archive which way it goes; this one
  // holds nothing to write or read either way.
  if (ar.IsStoring()) {  // NOLINT(bugprone-branch-clone)
    // Nothing is written.
  } else {
    // Nothing is read.
  }
}

#ifndef NDEBUG
void CTelvaneDoc::AssertValid() const { ConversionHost::AssertValid(); }
void CTelvaneDoc::Dump(CDumpContext& dc) const { ConversionHost::Dump(dc); }
#endif
