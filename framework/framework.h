// The small application framework the program is written on: run-time class
// information with dynamic creation, command maps, windows with a posted-
// message queue, frame and (scroll) view, document and single-document
// template, dialogs, message boxes and the application object with its
// message loop. Everything the user sees is drawn by the Presentation.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "framework/command_ids.h"
#include "framework/csize.h"
#include "framework/cstring.h"
#include "framework/messages.h"
#include "framework/resource.h"
#include "framework/win_types.h"

class CObject;
class CDocument;
class CView;
class CFrameWnd;
class CWinApp;

// ---------------------------------------------------------------------------
// Run-time class information and dynamic creation.

struct CRuntimeClass {
  const char* m_lpszClassName;
  CObject* (*m_pfnCreateObject)();  // null: the class cannot be created
  const CRuntimeClass* m_pBaseClass;

  // A new object of the class; null when it cannot be created, when memory
  // ran out, or when its constructor threw.
  CObject* CreateObject() const;
  bool IsDerivedFrom(const CRuntimeClass* base) const;
};

// Where Dump writes; nothing is ever dumped by this program.
class CDumpContext {};

class CObject {
 public:
  virtual ~CObject() = default;
  virtual const CRuntimeClass* GetRuntimeClass() const;
  BOOL IsKindOf(const CRuntimeClass* cls) const;
  virtual void AssertValid() const {}
  virtual void Dump(CDumpContext&) const {}
  static const CRuntimeClass classCObject;

 protected:
  CObject() = default;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)             \
 public:                                        \
  static const CRuntimeClass class##class_name; \
  const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

#define IMPLEMENT_RUNTIMECLASS_(class_name, base_name, create)                    \
  const CRuntimeClass class_name::class##class_name = {#class_name, create,       \
                                                       RUNTIME_CLASS(base_name)}; \
  const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_name) \
  IMPLEMENT_RUNTIMECLASS_(class_name, base_name, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_name)               \
  CObject* class_name::CreateObject() { return new class_name; } \
  IMPLEMENT_RUNTIMECLASS_(class_name, base_name, &class_name::CreateObject)

// ---------------------------------------------------------------------------
// Command maps: each class lists the commands it handles; a class without
// entries passes every command on to its base's map.

class CCmdTarget;
using AFX_PMSG = void (CCmdTarget::*)();
struct CMessageMapEntry {
  UINT nID;
  AFX_PMSG pfn;
};
struct CMessageMap {
  const CMessageMap* base;
  const CMessageMapEntry* entries;  // ends with a null handler
};

#define DECLARE_MESSAGE_MAP()                    \
 protected:                                      \
  static const CMessageMap* GetThisMessageMap(); \
  const CMessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                       \
  const CMessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const CMessageMap* theClass::GetThisMessageMap() {                                 \
    using ThisClass [[maybe_unused]] = theClass;                                     \
    using TheBaseClass = baseClass;                                                  \
    static const CMessageMapEntry entries[] = {
#define ON_COMMAND(id, memberFxn) \
  {static_cast<UINT>(id), static_cast<AFX_PMSG>(&ThisClass::memberFxn)},

#define END_MESSAGE_MAP()                                                      \
  { 0, nullptr }                                                               \
  }                                                                            \
  ;                                                                            \
  static const CMessageMap map = {TheBaseClass::GetThisMessageMap(), entries}; \
  return &map;                                                                 \
  }

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  // Runs the handler of command `nID` from this object's map chain; FALSE
  // when the chain has none.
  virtual BOOL OnCmdMsg(UINT nID);
  // Whether OnCmdMsg would find a handler for command `nID` (the same chain,
  // nothing run); menus grey the items that have none.
  virtual BOOL HasCmdHandler(UINT nID) const;
  // The hourglass cursor (nested).
  void BeginWaitCursor();
  void EndWaitCursor();

 protected:
  static const CMessageMap* GetThisMessageMap();
  virtual const CMessageMap* GetMessageMap() const;
};

// ---------------------------------------------------------------------------
// Windows.

class CDC {};  // the device context a view draws on; nothing is drawn

class CWnd : public CCmdTarget {
  DECLARE_DYNAMIC(CWnd)
 public:
  CWnd();
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = 0;
  HWND GetSafeHwnd() const { return m_hWnd; }
  static CWnd* FromHandle(HWND hwnd);  // null when no such window
  CWnd* GetParent() const { return m_pParentWnd; }

  // Destroys the window and its child windows (children first), then calls
  // PostNcDestroy, where views and frames delete themselves. FALSE when
  // there is no window.
  virtual BOOL DestroyWindow();
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // A message box; without a caption the application title is used.
  int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK);
  // The text of this dialog's control nID (a static text) becomes lpszString.
  void SetDlgItemText(int nID, const char* lpszString);

  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  enum class Kind { kChild, kMain, kModeless, kModal };
  // Gives the object a window handle; `parent` may be null.
  void CreateHandle(CWnd* parent, Kind kind);
  virtual void OnClose();  // default: DestroyWindow
  virtual void PostNcDestroy() {}
  // Removes the handle (children first) without calling PostNcDestroy on
  // this object; with notify_children the children are destroyed in full.
  void DestroyHandle(bool notify_children);
  CWnd* m_pParentWnd = nullptr;

 private:
  Kind kind_ = Kind::kChild;
};

struct CCreateContext {
  const CRuntimeClass* m_pNewViewClass = nullptr;
  CDocument* m_pCurrentDoc = nullptr;
};

class CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)
 public:
  CFrameWnd() = default;
  // Creates the (hidden) frame window from resource `nIDResource` (its menu
  // and accelerators) and in it the view of `context`. FALSE on failure.
  virtual BOOL LoadFrame(UINT nIDResource, CCreateContext* context);
  CView* GetActiveView() const { return m_pViewActive; }
  // Sends every view of the frame its initial update (each under the
  // framework's catch-all) and then shows the frame.
  void InitialUpdateFrame(CDocument* doc, BOOL bMakeVisible);
  virtual void ActivateFrame(int nCmdShow = -1);
  // "window title - document title"
  std::string GetCaption() const;
  BOOL OnCmdMsg(UINT nID) override;
  BOOL HasCmdHandler(UINT nID) const override;
  const CString& GetTitle() const { return m_strTitle; }
  void SetTitle(const char* title) { m_strTitle = title; }

 protected:
  void PostNcDestroy() override;  // deletes the frame object
  UINT m_nIDResource = 0;
  CString m_strTitle;
  CView* m_pViewActive = nullptr;
  friend class CView;
};

class CView : public CWnd {
  DECLARE_DYNAMIC(CView)
 public:
  CDocument* GetDocument() const { return m_pDocument; }
  virtual void OnInitialUpdate();
  virtual void OnDraw(CDC* pDC) = 0;
  BOOL OnCmdMsg(UINT nID) override;  // the view, then its document
  BOOL HasCmdHandler(UINT nID) const override;

 protected:
  CView() = default;
  ~CView() override;              // leaves its document and frame
  void PostNcDestroy() override;  // deletes the view object
  CDocument* m_pDocument = nullptr;
  friend class CDocument;
  friend class CFrameWnd;
};

class CScrollView : public CView {
  DECLARE_DYNAMIC(CScrollView)
 public:
  static const CSize sizeDefault;
  // Mapping mode (MM_TEXT), total size, page and line sizes; a default page
  // is a tenth of the total, a default line a tenth of the page.
  void SetScrollSizes(int nMapMode, CSize sizeTotal, const CSize& sizePage = sizeDefault,
                      const CSize& sizeLine = sizeDefault);
  int GetMapMode() const { return m_nMapMode; }
  CSize GetTotalSize() const { return m_totalSize; }
  CSize GetPageSize() const { return m_pageSize; }
  CSize GetLineSize() const { return m_lineSize; }

 protected:
  CScrollView() = default;
  int m_nMapMode = 0;
  CSize m_totalSize, m_pageSize, m_lineSize;
};

// ---------------------------------------------------------------------------
// Dialogs.

class CDataExchange {
 public:
  BOOL m_bSaveAndValidate = FALSE;
};

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  CDialog() = default;  // modeless: the window is made by Create
  explicit CDialog(UINT nIDTemplate, CWnd* pParent = nullptr);  // modal
  // Makes the modeless window from template `nIDTemplate`; without a parent
  // the main window is taken. FALSE when there is no such template.
  BOOL Create(UINT nIDTemplate, CWnd* pParent = nullptr);
  // Runs the dialog modally; the result of EndDialog, or -1 when the
  // template is missing.
  virtual int DoModal();
  void EndDialog(int nResult);
  virtual BOOL OnInitDialog();
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  UINT GetTemplateId() const { return m_nIDTemplate; }

 protected:
  virtual void DoDataExchange(CDataExchange*) {}
  virtual void OnOK();      // UpdateData, then EndDialog(IDOK)
  virtual void OnCancel();  // EndDialog(IDCANCEL)
  UINT m_nIDTemplate = 0;
  int m_nModalResult = -1;
};

// ---------------------------------------------------------------------------
// Documents and the single-document template.

class CArchive {
 public:
  enum Mode { store = 0, load = 1 };
  CArchive(std::FILE* file, Mode mode) : file_(file), mode_(mode) {}
  BOOL IsStoring() const { return mode_ == store; }
  BOOL IsLoading() const { return mode_ == load; }
  std::FILE* GetFile() const { return file_; }

 private:
  std::FILE* file_;
  Mode mode_;
};

class CDocTemplate;

class CDocument : public CCmdTarget {
  DECLARE_DYNAMIC(CDocument)
 public:
  const CString& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(const char* title);
  const CString& GetPathName() const { return m_strPathName; }
  void SetPathName(const char* path) { m_strPathName = path; }
  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
  const std::vector<CView*>& GetViews() const { return m_views; }
  void AddView(CView* view);
  void RemoveView(CView* view);  // deletes the document with its last view
  BOOL IsModified() const { return m_bModified; }
  void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }

  virtual BOOL OnNewDocument();                   // DeleteContents, no path, not modified
  virtual BOOL OnOpenDocument(const char* path);  // Serialize from the file
  virtual BOOL OnSaveDocument(const char* path);  // Serialize to the file
  virtual void DeleteContents() {}
  virtual void Serialize(CArchive&) {}
  void OnFileSave();
  void OnFileSaveAs();

  BOOL m_bAutoDelete = TRUE;

 protected:
  CDocument() = default;
  ~CDocument() override;
  CString m_strTitle;
  CString m_strPathName;
  // The file the user chose in the save dialog for this document, which Save
  // writes without asking again; empty until then.
  std::string m_strSavePath;
  BOOL m_bModified = FALSE;
  CDocTemplate* m_pDocTemplate = nullptr;
  std::vector<CView*> m_views;
  friend class CDocTemplate;
  friend class CSingleDocTemplate;
  DECLARE_MESSAGE_MAP()
};

class CDocTemplate : public CCmdTarget {
  DECLARE_DYNAMIC(CDocTemplate)
 public:
  enum DocStringIndex {
    windowTitle,
    docName,
    fileNewName,
    filterName,
    filterExt,
    regFileTypeId,
    regFileTypeName
  };
  // The sub-string `index` of the template's string resource.
  BOOL GetDocString(CString& out, DocStringIndex index) const;
  // A new document (null path) or one read from `path`, with frame and view
  // made when there is no document yet; null on failure.
  virtual CDocument* OpenDocumentFile(const char* path) = 0;
  UINT GetResourceId() const { return m_nIDResource; }
  virtual void RemoveDocument(CDocument* doc) = 0;

 protected:
  CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
               const CRuntimeClass* pViewClass);
  CDocument* CreateNewDocument();
  CFrameWnd* CreateNewFrame(CDocument* doc);
  UINT m_nIDResource;
  const CRuntimeClass* m_pDocClass;
  const CRuntimeClass* m_pFrameClass;
  const CRuntimeClass* m_pViewClass;
  std::string m_strDocStrings;
};

class CSingleDocTemplate : public CDocTemplate {
  DECLARE_DYNAMIC(CSingleDocTemplate)
 public:
  CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                     const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass);
  CDocument* OpenDocumentFile(const char* path) override;
  void RemoveDocument(CDocument* doc) override;
  CDocument* GetOnlyDocument() const { return m_pOnlyDoc; }

 private:
  CDocument* m_pOnlyDoc = nullptr;
};

// ---------------------------------------------------------------------------
// The application.

class CWinApp : public CCmdTarget {
  DECLARE_DYNAMIC(CWinApp)
 public:
  // The one application object; without a name the title is string 57344.
  explicit CWinApp(const char* pszAppName = nullptr);
  ~CWinApp() override;  // deletes the document templates

  virtual BOOL InitInstance() { return TRUE; }
  // The message loop: handles posted messages until the main window is gone;
  // when the presentation can take no more input, closes the main window as
  // its user would. Returns ExitInstance's result.
  virtual int Run();
  // Returns the exit status; writes no settings.
  virtual int ExitInstance() { return m_nExitStatus; }

  void SetDialogBkColor(COLORREF background = RGB(192, 192, 192), COLORREF text = RGB(0, 0, 0));
  // Reads "Recent File List" File1..File<n> and "Settings" PreviewPages
  // from the application's INI file (telvane.ini).
  void LoadStdProfileSettings(UINT nMaxMRU = 4);
  void AddDocTemplate(CDocTemplate* pTemplate);  // the application owns it
  CDocument* OpenDocumentFile(const char* path);

  void OnFileNew();
  void OnFileOpen();
  void OnAppExit();
  // Recent file 1 to 4: opens that entry of m_recentFiles as Open would;
  // nothing when the list has no such entry.
  void OnOpenRecentFile(std::size_t index);

  // The process exit status: 0 unless the program sets another; the
  // framework's catch-all and a failed start set 1.
  void SetExitStatus(int status) { m_nExitStatus = status; }
  int GetExitStatus() const { return m_nExitStatus; }

  std::string m_strAppName;  // the title of message boxes
  const char* m_pszProfileName = "telvane.ini";
  CWnd* m_pMainWnd = nullptr;
  int m_nCmdShow = SW_SHOWNORMAL;
  std::string m_strCmdLine;  // the arguments, joined by blanks
  std::vector<std::string> m_recentFiles;
  int m_nNumPreviewPages = 0;
  COLORREF m_dialogBackground = RGB(255, 255, 255);
  COLORREF m_dialogText = RGB(0, 0, 0);
  const std::vector<CDocTemplate*>& GetTemplates() const { return m_templates; }

 private:
  std::vector<CDocTemplate*> m_templates;
  int m_nExitStatus = 0;
  void OnFileMru1() { OnOpenRecentFile(0); }
  void OnFileMru2() { OnOpenRecentFile(1); }
  void OnFileMru3() { OnOpenRecentFile(2); }
  void OnFileMru4() { OnOpenRecentFile(3); }
  DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
const char* AfxGetAppName();

// The framework's entry point: takes the resource table, chooses the
// presentation (unless one was set), takes the title from string 57344,
// calls InitInstance and runs the message loop. Returns the exit status.
int AfxWinMain(int argc, char** argv, const ResourceTable* resources);

// A message box with the application title as caption.
int AfxMessageBox(const char* text, UINT type = MB_OK, UINT nIDHelp = 0);

// Runs `handler` under the framework's catch-all for message handlers: an
// exception that escapes it is reported in a system-modal box, "Insufficient
// memory to perform operation." (exclamation icon) for std::bad_alloc,
// otherwise "Internal application error." (stop icon) followed on the next
// line by the exception's what() text, and the exit status becomes 1.
// Returns TRUE when the handler completed.
BOOL AfxCallGuarded(const std::function<void()>& handler);

// Reports a failure as the catch-all does: "Internal application error.",
// then `detail` on the next line (when there is one), in a system-modal box
// with the stop icon; the exit status becomes 1.
void AfxReportInternalError(const std::string& detail);

// Ends the process at once with `status` (exit handlers run, output is
// flushed).
[[noreturn]] void AfxExitProcess(int status);

// Tells the presentation how many persons have been converted so far.
void AfxProgressStep(long converted);

// Handles every message queued so far, in order (each under the catch-all);
// stops at WM_QUIT. Returns FALSE when WM_QUIT was seen.
BOOL AfxPumpMessages();
