// The application framework: run-time classes, command routing, windows and
// the message queue, documents, templates, dialogs and the application.
#include "framework/framework.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <new>
#include <string>

#include "framework/presentation.h"
#include "platform/folder_separators.h"
#include "platform/ini.h"
#include "platform/stdio_file.h"

namespace {

// Set by the CWinApp constructor and cleared by its destructor; not owned. It is null outside that
// span, which is why the code below tests it before use.
CWinApp* g_app = nullptr;
// Holds each window from CreateHandle to DestroyHandle without owning it. Looking a handle up here
// is how the code finds out whether a window still exists.
std::map<HWND, CWnd*> g_windows;
// Starts at 1 because 0 means no window. Numbers only go up, so an old handle does not come to
// name a newer window.
HWND g_next_handle = 1;
std::deque<MSG> g_queue;

// Reports an exception that escaped a handler, as the catch-all does.
void ReportEscaped(const char* text, UINT icon) {
  // Set before the box is shown, so the failure is recorded even if showing the box throws.
  if (g_app != nullptr) g_app->SetExitStatus(1);
  try {
    AfxMessageBox(text, MB_OK | icon | MB_SYSTEMMODAL);
  } catch (...) {
    // Nothing more can be shown; the exit status tells of the failure.
  }
}

}  // namespace

// --- run-time classes -------------------------------------------------------

const CRuntimeClass CObject::classCObject = {"CObject", nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

BOOL CObject::IsKindOf(const CRuntimeClass* cls) const {
  return GetRuntimeClass()->IsDerivedFrom(cls) ? TRUE : FALSE;
}

// Returns null both for a class without a factory and for a constructor that throws, so callers
// have a single failure to test for.
CObject* CRuntimeClass::CreateObject() const {
  if (m_pfnCreateObject == nullptr) return nullptr;
  try {
    return m_pfnCreateObject();
  } catch (...) {
    return nullptr;
  }
}

// Compares addresses along the base chain, starting with the class itself, so a class counts as
// derived from itself. CScrollView reaches CView in one step; a null base gives false.
bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass) {
    if (c == base) return true;
  }
  return false;
}

// --- command targets ----------------------------------------------------------

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const CMessageMap* CCmdTarget::GetThisMessageMap() {
  // The null handler ends the list. This map also has no base, so every search that climbs the
  // maps stops here.
  static const CMessageMapEntry entries[] = {{0, nullptr}};
  static const CMessageMap map = {nullptr, entries};
  return &map;
}

const CMessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Searches from the most derived map towards the root, and the first match wins, so a derived
// class's entry hides its base's. Nothing of the object is touched after the handler returns,
// which matters when the handler destroys it.
BOOL CCmdTarget::OnCmdMsg(UINT nID) {
  for (const CMessageMap* map = GetMessageMap(); map != nullptr; map = map->base) {
    for (const CMessageMapEntry* e = map->entries; e->pfn != nullptr; ++e) {
      if (e->nID == nID) {
        (this->*(e->pfn))();
        return TRUE;
      }
    }
  }
  return FALSE;
}

// Makes the same search as OnCmdMsg without running anything; the two must stay alike.
BOOL CCmdTarget::HasCmdHandler(UINT nID) const {
  for (const CMessageMap* map = GetMessageMap(); map != nullptr; map = map->base) {
    for (const CMessageMapEntry* e = map->entries; e->pfn != nullptr; ++e) {
      if (e->nID == nID) return TRUE;
    }
  }
  return FALSE;
}

void CCmdTarget::BeginWaitCursor() { AfxGetPresentation().BeginWaitCursor(); }
void CCmdTarget::EndWaitCursor() { AfxGetPresentation().EndWaitCursor(); }

// --- windows and the message queue ----------------------------------------

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Refuses a window that has no handle or is already gone; handle 0 is not in the map either.
  if (g_windows.count(hwnd) == 0) return FALSE;
  g_queue.push_back(MSG{hwnd, message, wParam, lParam});
  return TRUE;
}

void PostQuitMessage(int exit_code) {
  // Queued directly, since handle 0 would not pass the check in PostMessage. Messages posted
  // earlier are still delivered before it.
  g_queue.push_back(MSG{0, WM_QUIT, static_cast<WPARAM>(exit_code), 0});
}

// Delivers messages until the queue is empty (TRUE) or WM_QUIT is reached (FALSE). Messages posted
// by a handler are delivered in the same call; those behind WM_QUIT stay queued.
BOOL AfxPumpMessages() {
  while (!g_queue.empty()) {
    // Copied and removed before delivery, because the handler may post messages or pump the queue
    // itself and must not meet this one again.
    const MSG msg = g_queue.front();
    g_queue.pop_front();
    if (msg.message == WM_QUIT) return FALSE;
    // Each message is guarded by itself, so an exception in one handler is reported and the next
    // message still gets its turn. The window is looked up only now, and a message for one
    // destroyed since posting is dropped.
    AfxCallGuarded([&msg] {
      if (CWnd* wnd = CWnd::FromHandle(msg.hwnd)) {
        wnd->WindowProc(msg.message, msg.wParam, msg.lParam);
      }
    });
  }
  return TRUE;
}

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

CWnd::CWnd() = default;

CWnd::~CWnd() {
  // Catches a window deleted without DestroyWindow. Children are only detached here and not told
  // to destroy themselves.
  if (m_hWnd != 0) DestroyHandle(false);
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  const auto it = g_windows.find(hwnd);
  return it != g_windows.end() ? it->second : nullptr;
}

// Registers the window under a new handle. The kind decides later which call, if any,
// DestroyHandle makes to the presentation.
void CWnd::CreateHandle(CWnd* parent, Kind kind) {
  assert(m_hWnd == 0);
  m_hWnd = g_next_handle++;
  m_pParentWnd = parent;
  kind_ = kind;
  g_windows[m_hWnd] = this;
}

// Takes the window out of the map and off the presentation but does not delete the object. With
// notify_children the children go through DestroyWindow, where views delete themselves; without it
// they merely lose their handles.
void CWnd::DestroyHandle(bool notify_children) {
  // Children first; a child may delete itself (and others) as it goes.
  std::vector<HWND> children;
  for (const auto& [hwnd, wnd] : g_windows) {
    if (wnd->m_pParentWnd == this) children.push_back(hwnd);
  }
  // Works on collected handles and looks each one up again, since destroying a child erases map
  // entries and may take a sibling with it.
  for (HWND child : children) {
    if (CWnd* wnd = FromHandle(child)) {
      if (notify_children) {
        wnd->DestroyWindow();
      } else {
        wnd->DestroyHandle(false);
      }
    }
  }
  const HWND hwnd = m_hWnd;
  // Only main windows and modeless dialogs are taken down through the presentation here; modal
  // dialogs and child windows need no such call.
  switch (kind_) {
    case Kind::kModeless: AfxGetPresentation().DestroyModeless(hwnd); break;
    case Kind::kMain: AfxGetPresentation().DestroyMainWindow(hwnd); break;
    default: break;
  }
  g_windows.erase(hwnd);
  m_hWnd = 0;
  // Any window still registered under this parent loses its pointer, as the parent may be deleted
  // next.
  for (auto& [other_hwnd, wnd] : g_windows) {
    if (wnd->m_pParentWnd == this) wnd->m_pParentWnd = nullptr;
  }
  // The end of the main window ends the program: the WM_QUIT posted here makes AfxPumpMessages
  // return FALSE and Run leave its loop.
  if (g_app != nullptr && g_app->m_pMainWnd == this) {
    g_app->m_pMainWnd = nullptr;
    PostQuitMessage(0);
  }
}

// Returns FALSE when there is no handle, so a second call on a surviving object does nothing.
// After TRUE the caller must not use a window whose class deletes itself in PostNcDestroy.
BOOL CWnd::DestroyWindow() {
  if (m_hWnd == 0) return FALSE;
  DestroyHandle(true);
  PostNcDestroy();  // may delete this
  return TRUE;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessage(m_hWnd, message, wParam, lParam);
}

void CWnd::SetDlgItemText(int nID, const char* lpszString) {
  if (m_hWnd != 0)
    AfxGetPresentation().SetControlText(m_hWnd, nID, lpszString != nullptr ? lpszString : "");
}

// Runs the handler at once, past the queue and past AfxCallGuarded, so an exception reaches the
// caller.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return WindowProc(message, wParam, lParam);
}

int CWnd::MessageBox(const char* text, const char* caption, UINT type) {
  return AfxGetPresentation().MessageBox(caption != nullptr ? caption : AfxGetAppName(),
                                         text != nullptr ? text : "", type);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_CLOSE: OnClose(); return 0;
    // The command is in the low 16 bits: a wParam of 0x1E100 gives 0xE100, which is 57600,
    // ID_FILE_NEW. OnCmdMsg is overridden by frames and views, which pass the command on.
    case WM_COMMAND: return OnCmdMsg(static_cast<UINT>(wParam & 0xFFFF));
    default: return 0;
  }
}

void CWnd::OnClose() { DestroyWindow(); }

// --- frame ---------------------------------------------------------------

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BOOL CFrameWnd::LoadFrame(UINT nIDResource, CCreateContext* context) {
  m_nIDResource = nIDResource;
  CreateHandle(nullptr, Kind::kMain);
  // A frame without a view class is complete as it stands.
  if (context == nullptr || context->m_pNewViewClass == nullptr) return TRUE;
  CObject* object = context->m_pNewViewClass->CreateObject();
  CView* view = object != nullptr && object->IsKindOf(RUNTIME_CLASS(CView))
                    ? static_cast<CView*>(object)
                    : nullptr;
  if (view == nullptr) {
    delete object;
    // Not DestroyWindow, which would delete the frame through PostNcDestroy; CreateNewFrame
    // deletes it itself when it gets FALSE.
    DestroyHandle(false);
    return FALSE;
  }
  // Makes the frame the view's parent. The view's destructor needs that link to clear
  // m_pViewActive, and OpenDocumentFile needs it to find the frame of an open document.
  view->CreateHandle(this, Kind::kChild);
  if (context->m_pCurrentDoc != nullptr) context->m_pCurrentDoc->AddView(view);
  m_pViewActive = view;
  return TRUE;
}

// Joins the frame title and the title of the active view's document: "Editor" and "a.txt" give
// "Editor - a.txt". Without a document the frame title stands alone.
std::string CFrameWnd::GetCaption() const {
  std::string caption = m_strTitle.str();
  const CView* view = m_pViewActive;
  if (view != nullptr && view->GetDocument() != nullptr) {
    caption += " - ";
    caption += view->GetDocument()->GetTitle().str();
  }
  return caption;
}

void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL bMakeVisible) {
  if (CView* view = m_pViewActive) {
    // Kept in a local because the update may delete this frame, after which m_hWnd could not be
    // read.
    const HWND frame = m_hWnd;
    // Guarded, so that an exception in the view's first update is reported and the frame is still
    // shown.
    AfxCallGuarded([view] { view->OnInitialUpdate(); });
    if (FromHandle(frame) != this) return;  // the frame went during the update
  }
  if (bMakeVisible) ActivateFrame(g_app != nullptr ? g_app->m_nCmdShow : SW_SHOWNORMAL);
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
  const ResourceTable* resources = AfxGetResources();
  MainWindowInfo info;
  info.hwnd = m_hWnd;
  info.caption = GetCaption();
  info.menu = resources != nullptr ? resources->FindMenu(m_nIDResource) : nullptr;
  info.accelerators = resources != nullptr ? resources->FindAccelerators(m_nIDResource) : nullptr;
  if (g_app != nullptr) info.recent_files = g_app->m_recentFiles;
  // A negative value means that no show command was given.
  info.show_command = nCmdShow < 0 ? SW_SHOWNORMAL : nCmdShow;
  const HWND frame = m_hWnd;
  // Captures the handle and not this, so a question asked after the frame is gone finds no window
  // and gets false.
  info.command_enabled = [frame](UINT id) {
    const CWnd* wnd = CWnd::FromHandle(frame);
    return wnd != nullptr && wnd->HasCmdHandler(id);
  };
  AfxGetPresentation().ShowMainWindow(info);
}

// Offers the command to the active view (which asks its document), then the frame, then the
// application, and stops at the first handler. ID_FILE_SAVE is normally met at the document,
// ID_APP_EXIT at the application.
BOOL CFrameWnd::OnCmdMsg(UINT nID) {
  if (m_pViewActive != nullptr && m_pViewActive->OnCmdMsg(nID)) return TRUE;
  if (CWnd::OnCmdMsg(nID)) return TRUE;
  return g_app != nullptr ? g_app->OnCmdMsg(nID) : FALSE;
}

// Follows the order of OnCmdMsg, so a command is shown as enabled when sending it would find a
// handler.
BOOL CFrameWnd::HasCmdHandler(UINT nID) const {
  if (m_pViewActive != nullptr && m_pViewActive->HasCmdHandler(nID)) return TRUE;
  if (CWnd::HasCmdHandler(nID)) return TRUE;
  return g_app != nullptr ? g_app->HasCmdHandler(nID) : FALSE;
}

// A frame owns itself and must therefore be created with new; DestroyWindow is the end of it.
void CFrameWnd::PostNcDestroy() { delete this; }

// --- views ---------------------------------------------------------------

IMPLEMENT_DYNAMIC(CView, CWnd)

CView::~CView() {
  // The cast gives null for a missing parent as well as for one that is no frame.
  if (auto* frame = dynamic_cast<CFrameWnd*>(m_pParentWnd)) {
    if (frame->m_pViewActive == this) frame->m_pViewActive = nullptr;
  }
  // Comes last, because removing the last view may delete the document.
  if (m_pDocument != nullptr) m_pDocument->RemoveView(this);
}

void CView::OnInitialUpdate() {}

BOOL CView::OnCmdMsg(UINT nID) {
  if (CWnd::OnCmdMsg(nID)) return TRUE;
  return m_pDocument != nullptr ? m_pDocument->OnCmdMsg(nID) : FALSE;
}

BOOL CView::HasCmdHandler(UINT nID) const {
  if (CWnd::HasCmdHandler(nID)) return TRUE;
  return m_pDocument != nullptr ? m_pDocument->HasCmdHandler(nID) : FALSE;
}

// Closing a frame thus clears up everything below it: the view deletes itself, its destructor
// leaves the document, and the document, when that was its last view, deletes itself and tells its
// template.
void CView::PostNcDestroy() { delete this; }

IMPLEMENT_DYNAMIC(CScrollView, CView)

const CSize CScrollView::sizeDefault{0, 0};

void CScrollView::SetScrollSizes(int nMapMode, CSize sizeTotal, const CSize& sizePage,
                                 const CSize& sizeLine) {
  assert(nMapMode > 0);
  assert(sizeTotal.cx >= 0 && sizeTotal.cy >= 0);
  m_nMapMode = nMapMode;
  m_totalSize = sizeTotal;
  // sizeDefault stands for "not given". A page is then a tenth of the total and a line a tenth of
  // the page: 800 by 600 gives pages of 80 by 60 and lines of 8 by 6. Division drops fractions, so
  // a total below 10 gives 0.
  m_pageSize = sizePage == sizeDefault ? CSize(sizeTotal.cx / 10, sizeTotal.cy / 10) : sizePage;
  m_lineSize = sizeLine == sizeDefault ? CSize(m_pageSize.cx / 10, m_pageSize.cy / 10) : sizeLine;
}

// --- dialogs -------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDialog, CWnd)

CDialog::CDialog(UINT nIDTemplate, CWnd* pParent) : m_nIDTemplate(nIDTemplate) {
  // Only noted here as the owner DoModal will use; no handle exists yet.
  m_pParentWnd = pParent;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParent) {
  const ResourceTable* resources = AfxGetResources();
  const DialogResource* dialog =
      resources != nullptr ? resources->FindDialog(nIDTemplate) : nullptr;
  // Fails for an unknown template and for a dialog that already has a handle.
  if (dialog == nullptr || m_hWnd != 0) return FALSE;
  m_nIDTemplate = nIDTemplate;
  // With the main window as default parent, the dialog is destroyed together with it.
  if (pParent == nullptr && g_app != nullptr) pParent = g_app->m_pMainWnd;
  CreateHandle(pParent, Kind::kModeless);
  // Comes before OnInitDialog, so that SetDlgItemText there names a handle the presentation has
  // already been given.
  AfxGetPresentation().ShowModeless(m_hWnd, *dialog);
  OnInitDialog();
  return TRUE;
}

// Runs the dialog from handle to result within one call; -1 means that it could not be run or that
// nothing called EndDialog.
int CDialog::DoModal() {
  const ResourceTable* resources = AfxGetResources();
  const DialogResource* dialog =
      resources != nullptr ? resources->FindDialog(m_nIDTemplate) : nullptr;
  if (dialog == nullptr || m_hWnd != 0) return -1;
  CWnd* owner = m_pParentWnd;
  if (owner == nullptr && g_app != nullptr) owner = g_app->m_pMainWnd;
  CreateHandle(owner, Kind::kModal);
  m_nModalResult = -1;
  OnInitDialog();
  const int pressed = AfxGetPresentation().RunModal(*dialog);
  // The presentation has already finished when OnOK or OnCancel runs. An override that does not
  // call EndDialog cannot keep the dialog open; the result just stays -1.
  if (pressed == IDOK) {
    OnOK();
  } else if (pressed == IDCANCEL) {
    OnCancel();
  } else {
    EndDialog(pressed);
  }
  // The result is read after this call, so a dialog run this way must not delete itself in
  // PostNcDestroy.
  DestroyWindow();
  return m_nModalResult;
}

void CDialog::EndDialog(int nResult) { m_nModalResult = nResult; }

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

// FALSE is passed when the dialog starts, to fill the controls from the members, and TRUE by OnOK,
// to bring the entries back. DoDataExchange serves both directions.
BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx;
  dx.m_bSaveAndValidate = bSaveAndValidate;
  DoDataExchange(&dx);
  return TRUE;
}

void CDialog::OnOK() {
  UpdateData(TRUE);
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// --- documents -----------------------------------------------------------

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
  ON_COMMAND(ID_FILE_SAVE, OnFileSave)
  ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

CDocument::~CDocument() {
  // Without this, a view that outlives the document would call RemoveView on a deleted object.
  for (CView* view : m_views) view->m_pDocument = nullptr;
  if (m_pDocTemplate != nullptr) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(const char* title) { m_strTitle = title; }

void CDocument::AddView(CView* view) {
  m_views.push_back(view);
  view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view) {
  m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
  view->m_pDocument = nullptr;
  // The last view takes the document with it, so a caller must not use the document afterwards
  // unless m_bAutoDelete is off.
  if (m_views.empty() && m_bAutoDelete) delete this;
}

BOOL CDocument::OnNewDocument() {
  DeleteContents();
  m_strPathName.Empty();
  // With no save path, the next Save asks for a name.
  m_strSavePath.clear();
  SetModifiedFlag(FALSE);
  return TRUE;
}

// Nothing is discarded until the file has been opened, so a path that cannot be opened leaves the
// current contents untouched.
BOOL CDocument::OnOpenDocument(const char* path) {
  std::FILE* file = telvane::platform::OpenStdioFile(path, "rb");
  if (file == nullptr) {
    AfxMessageBox((std::string("Cannot open the file ") + path + ".").c_str(),
                  MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  DeleteContents();
  m_strSavePath.clear();
  CArchive ar(file, CArchive::load);
  Serialize(ar);
  std::fclose(file);
  SetModifiedFlag(FALSE);
  return TRUE;
}

// Opening for writing empties an existing file before Serialize runs.
BOOL CDocument::OnSaveDocument(const char* path) {
  std::FILE* file = telvane::platform::OpenStdioFile(path, "wb");
  if (file == nullptr) {
    AfxMessageBox((std::string("Cannot write the file ") + path + ".").c_str(),
                  MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  CArchive ar(file, CArchive::store);
  Serialize(ar);
  // Buffered data may be written only at closing, so a full disk can show up here first. On
  // failure the document stays marked as modified.
  const bool ok = std::fclose(file) == 0;
  if (ok) SetModifiedFlag(FALSE);
  return ok ? TRUE : FALSE;
}

// Saving writes (and so empties) a file only the user chose in the save
// dialog: Save on a document opened from a file asks as Save As does, since
// the opened file may hold data of another program.
void CDocument::OnFileSave() {
  if (m_strSavePath.empty()) {
    OnFileSaveAs();
  } else {
    OnSaveDocument(m_strSavePath.c_str());
  }
}

void CDocument::OnFileSaveAs() {
  if (auto path = AfxGetPresentation().PromptFileName(false)) {
    // The new path is taken over only after a successful save; a cancelled prompt or a failed
    // write keeps the old one.
    if (OnSaveDocument(path->c_str())) {
      SetPathName(path->c_str());
      m_strSavePath = *path;
    }
  }
}

// --- templates -----------------------------------------------------------

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                           const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource),
      m_pDocClass(pDocClass),
      m_pFrameClass(pFrameClass),
      m_pViewClass(pViewClass),
      m_strDocStrings(AfxLoadString(nIDResource)) {}

// Picks one of the fields separated by line feeds. In "Title\nUntitled\nType", index 1 finds the
// break at 5, begins at 6 and ends at 14, giving "Untitled". Too few fields give FALSE and an
// empty text; a field that is present but empty gives TRUE.
BOOL CDocTemplate::GetDocString(CString& out, DocStringIndex index) const {
  std::size_t begin = 0;
  for (int i = 0; i < index; ++i) {
    begin = m_strDocStrings.find('\n', begin);
    if (begin == std::string::npos) {
      out.Empty();
      return FALSE;
    }
    ++begin;
  }
  const std::size_t end = m_strDocStrings.find('\n', begin);
  out = CString(m_strDocStrings.substr(begin, end == std::string::npos ? end : end - begin));
  return TRUE;
}

// Returns null when there is no class, creation fails or the object is no document. The caller
// takes charge of the result.
CDocument* CDocTemplate::CreateNewDocument() {
  CObject* object = m_pDocClass != nullptr ? m_pDocClass->CreateObject() : nullptr;
  if (object == nullptr) return nullptr;
  if (!object->IsKindOf(RUNTIME_CLASS(CDocument))) {
    delete object;
    return nullptr;
  }
  auto* doc = static_cast<CDocument*>(object);
  doc->m_pDocTemplate = this;
  return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* doc) {
  CObject* object = m_pFrameClass != nullptr ? m_pFrameClass->CreateObject() : nullptr;
  if (object == nullptr) return nullptr;
  if (!object->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
    delete object;
    return nullptr;
  }
  auto* frame = static_cast<CFrameWnd*>(object);
  CString title;
  GetDocString(title, windowTitle);
  frame->SetTitle(title);
  CCreateContext context{m_pViewClass, doc};
  // On failure LoadFrame has already given up the handle, so the plain object can be deleted.
  if (!frame->LoadFrame(m_nIDResource, &context)) {
    delete frame;
    return nullptr;
  }
  return frame;
}

IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                                       const CRuntimeClass* pFrameClass,
                                       const CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

void CSingleDocTemplate::RemoveDocument(CDocument* doc) {
  // A document that was never taken on as the current one leaves the pointer alone.
  if (m_pOnlyDoc == doc) m_pOnlyDoc = nullptr;
}

// Keeps one document and frame: the first call creates both, later calls load new contents into
// them. A null path starts an empty document. The frame is shown or refreshed at the end, once the
// contents are in place.
CDocument* CSingleDocTemplate::OpenDocumentFile(const char* path) {
  CDocument* doc = m_pOnlyDoc;
  CFrameWnd* frame = nullptr;
  bool created = false;
  if (doc == nullptr) {
    doc = CreateNewDocument();
    if (doc == nullptr) {
      AfxMessageBox("Failed to create empty document.", MB_OK | MB_ICONEXCLAMATION);
      if (g_app != nullptr) g_app->SetExitStatus(1);
      return nullptr;
    }
    // If the frame failed after a view was attached, removing that view would delete the document,
    // and the failure branch below would delete it again.
    doc->m_bAutoDelete = FALSE;  // no view yet to carry it
    frame = CreateNewFrame(doc);
    doc->m_bAutoDelete = TRUE;
    if (frame == nullptr) {
      AfxMessageBox("Failed to create empty document.", MB_OK | MB_ICONEXCLAMATION);
      if (g_app != nullptr) g_app->SetExitStatus(1);
      // Cut loose so that its destructor does not call back into a template that has not taken it
      // on.
      doc->m_pDocTemplate = nullptr;
      delete doc;
      return nullptr;
    }
    m_pOnlyDoc = doc;
    created = true;
  } else if (!doc->GetViews().empty()) {
    // The frame is reached through the first view's parent. It stays null for a document without
    // views, which is then returned without any window being updated.
    frame = dynamic_cast<CFrameWnd*>(doc->GetViews().front()->GetParent());
  }

  if (path == nullptr) {
    CString name;
    GetDocString(name, docName);
    doc->SetTitle(name);
    if (!doc->OnNewDocument()) {
      // Destroying the frame also deletes its view and, with that, the document, which clears
      // m_pOnlyDoc. A frame that was already open is kept.
      if (created) frame->DestroyWindow();
      return nullptr;
    }
  } else {
    if (!doc->OnOpenDocument(path)) {
      if (created) frame->DestroyWindow();
      return nullptr;
    }
    doc->SetPathName(path);
    doc->SetTitle(std::string(telvane::platform::LastPathName(path)).c_str());
  }
  if (frame == nullptr) return doc;
  // Set before the first update, so a dialog opened during it finds its default owner and the end
  // of the frame ends the program. A frame whose document failed to load never gets here and so
  // causes no quit.
  if (g_app != nullptr && g_app->m_pMainWnd == nullptr) g_app->m_pMainWnd = frame;
  frame->InitialUpdateFrame(doc, TRUE);
  return doc;
}

// --- application ---------------------------------------------------------

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
  ON_COMMAND(ID_APP_EXIT, OnAppExit)
  ON_COMMAND(ID_FILE_MRU_FILE1, OnFileMru1)
  ON_COMMAND(ID_FILE_MRU_FILE2, OnFileMru2)
  ON_COMMAND(ID_FILE_MRU_FILE3, OnFileMru3)
  ON_COMMAND(ID_FILE_MRU_FILE4, OnFileMru4)
END_MESSAGE_MAP()

CWinApp::CWinApp(const char* pszAppName) {
  // Only one application object may exist at a time.
  assert(g_app == nullptr);
  if (pszAppName != nullptr) m_strAppName = pszAppName;
  g_app = this;
}

CWinApp::~CWinApp() {
  // The application owns the templates handed to AddDocTemplate, so these must be created with
  // new.
  for (CDocTemplate* t : m_templates) delete t;
  if (g_app == this) g_app = nullptr;
}

CWinApp* AfxGetApp() { return g_app; }

const char* AfxGetAppName() { return g_app != nullptr ? g_app->m_strAppName.c_str() : ""; }

void CWinApp::SetDialogBkColor(COLORREF background, COLORREF text) {
  m_dialogBackground = background;
  m_dialogText = text;
  AfxGetPresentation().SetDialogColors(background, text);
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU) {
  m_recentFiles.clear();
  for (UINT i = 1; i <= nMaxMRU; ++i) {
    const std::string key = "File" + std::to_string(i);
    std::string file =
        ReadPrivateProfileString("Recent File List", key.c_str(), "", m_pszProfileName);
    // Empty entries are skipped and the list closes up: with only File1 and File3 set, they get
    // the indexes 0 and 1.
    if (!file.empty()) m_recentFiles.push_back(std::move(file));
  }
  m_nNumPreviewPages = GetPrivateProfileInt("Settings", "PreviewPages", 0, m_pszProfileName);
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
  if (pTemplate != nullptr) m_templates.push_back(pTemplate);
}

CDocument* CWinApp::OpenDocumentFile(const char* path) {
  if (m_templates.empty()) return nullptr;
  // Only the template added first is used to open documents.
  return m_templates.front()->OpenDocumentFile(path);
}

void CWinApp::OnFileNew() { OpenDocumentFile(nullptr); }

void CWinApp::OnFileOpen() {
  if (auto path = AfxGetPresentation().PromptFileName(true)) OpenDocumentFile(path->c_str());
}

void CWinApp::OnOpenRecentFile(std::size_t index) {
  if (index >= m_recentFiles.size()) return;
  const std::string path = m_recentFiles[index];  // the list may change while it opens
  OpenDocumentFile(path.c_str());
}

void CWinApp::OnAppExit() {
  // Sent, not posted, so the window has handled the request by the time this returns.
  if (m_pMainWnd != nullptr) m_pMainWnd->SendMessage(WM_CLOSE);
}

// Alternates between emptying the queue and waiting for input, until WM_QUIT arrives or the main
// window is gone.
int CWinApp::Run() {
  bool closed_for_user = false;
  for (;;) {
    if (!AfxPumpMessages()) break;
    if (m_pMainWnd == nullptr) break;
    if (AfxGetPresentation().WaitForInput()) continue;
    // Nobody can ever close the main window: close it as its user would.
    if (closed_for_user) break;
    // The first time no input can come, WM_CLOSE is posted and the loop goes round to deliver it.
    // If the window is still there and input fails again, the loop ends instead of spinning.
    closed_for_user = true;
    m_pMainWnd->PostMessage(WM_CLOSE);
  }
  return ExitInstance();
}

int AfxWinMain(int argc, char** argv, const ResourceTable* resources) {
  // Has to come before the title is loaded below, since that text comes from the resources.
  if (resources != nullptr) AfxSetResources(resources);
  CWinApp* app = AfxGetApp();
  // The application object must have been constructed before this call, for instance as a global.
  if (app == nullptr) return 1;
  // A presentation chosen beforehand is kept.
  if (!AfxPresentationChosen()) AfxSetPresentation(MakePresentation());
  if (app->m_strAppName.empty()) app->m_strAppName = AfxLoadString(AFX_IDS_APP_TITLE);
  app->m_strCmdLine.clear();
  for (int i = 1; i < argc; ++i) {
    if (i > 1) app->m_strCmdLine += ' ';
    app->m_strCmdLine += argv[i];
  }
  // When InitInstance declines, the message loop is never entered and ExitInstance alone gives the
  // status.
  if (!app->InitInstance()) return app->ExitInstance();
  return app->Run();
}

// --- boxes, the catch-all, the end -----------------------------------------

int AfxMessageBox(const char* text, UINT type, UINT) {
  return AfxGetPresentation().MessageBox(AfxGetAppName(), text != nullptr ? text : "", type);
}

// Runs the handler and turns any exception into a message and a failing exit status. TRUE means
// that it ran to its end; after FALSE its work may be half done.
BOOL AfxCallGuarded(const std::function<void()>& handler) {
  try {
    handler();
    return TRUE;
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base class, which would otherwise take it; the fixed
    // text avoids building a string when memory is short.
    ReportEscaped("Insufficient memory to perform operation.", MB_ICONEXCLAMATION);
  } catch (const std::exception& e) {
    AfxReportInternalError(e.what() != nullptr ? e.what() : "");
  } catch (...) {
    AfxReportInternalError("");
  }
  return FALSE;
}

void AfxReportInternalError(const std::string& detail) {
  std::string text = "Internal application error.";
  if (!detail.empty()) text += "\n" + detail;
  ReportEscaped(text.c_str(), MB_ICONSTOP);
}

void AfxExitProcess(int status) {
  // Writes out all open output streams before the process ends. std::exit does not unwind the
  // stack, so destructors of the callers' local objects do not run.
  std::fflush(nullptr);
  std::exit(status);
}

void AfxProgressStep(long converted) { AfxGetPresentation().ProgressStep(converted); }
