/*
 * Builds the dialog from template IDD_PREVIEW, adding no data exchange or message handlers.
 */
#include "app/Preview.h"

#include "res/Resources.h"

CPreview::CPreview(CWnd* pParent) : CDialog(IDD_PREVIEW, pParent) {}

CPreview::~CPreview() = default;

void CPreview::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BEGIN_MESSAGE_MAP(CPreview, CDialog)
END_MESSAGE_MAP()
