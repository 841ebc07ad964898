#include "app/telvane_doc.h"

IMPLEMENT_DYNCREATE(CTelvaneDoc, CDocument)

BEGIN_MESSAGE_MAP(CTelvaneDoc, CDocument)
END_MESSAGE_MAP()

CTelvaneDoc::CTelvaneDoc()
    : m_accPISet(nullptr),
      m_accPHSet(nullptr),
      m_accCHSet(nullptr),
      m_accDASet(nullptr),
      m_accMHSet(nullptr),
      m_accVHSet(nullptr) {}

CTelvaneDoc::~CTelvaneDoc() = default;

BOOL CTelvaneDoc::OnNewDocument() {
  if (!CDocument::OnNewDocument()) return FALSE;
  return TRUE;
}

void CTelvaneDoc::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // Nothing is written.
  } else {
    // Nothing is read.
  }
}

#ifndef NDEBUG
void CTelvaneDoc::AssertValid() const { CDocument::AssertValid(); }
void CTelvaneDoc::Dump(CDumpContext& dc) const { CDocument::Dump(dc); }
#endif
