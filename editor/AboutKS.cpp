#include "editor/AboutKS.h"

#include "res/Resources.h"

CAboutKS::CAboutKS(CWnd* pParent) : CDialog(IDD_ABOUTKS, pParent) {}

CAboutKS::~CAboutKS() = default;

void CAboutKS::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BEGIN_MESSAGE_MAP(CAboutKS, CDialog)
END_MESSAGE_MAP()
